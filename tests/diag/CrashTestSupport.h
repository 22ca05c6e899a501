#pragma once
// Runs the crash fixture (or a copy of it) in a sandbox of its own and
// collects what a crash leaves: the dumps in <XDG_DATA_HOME>/SvAssistant/
// Bugreport/ and the command lines the stand-in reporter recorded.

#include "common/TempFolder.h"
#include "common/WaitFor.h"
#include "diag/CrashDumpReader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace crashtest {

namespace fs = std::filesystem;

inline std::string BinDir()
{
    return fs::canonical(SV_BIN_DIR).string();
}

struct ReporterRecord {
    std::string cwd;
    std::vector<std::string> args;
};

struct CrashRun {
    pid_t pid = -1;
    int status = 0;
    bool Signalled(int signal) const { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
};

class CrashSandbox {
public:
    CrashSandbox()
    {
        for (const char* sub : {"data", "records", "registry", "state", "run"})
            fs::create_directories(m_root / sub);
    }

    std::string Root() const { return m_root.Path(); }
    std::string DataDir() const { return m_root / "data"; }
    std::string RecordDir() const { return m_root / "records"; }
    std::string RegistryDir() const { return m_root / "registry"; }
    std::string StateDir() const { return m_root / "state"; }
    // The folder as the handler names it: it ends with '/'.
    std::string DumpFolder() const { return DataDir() + "/SvAssistant/Bugreport/"; }

    // Runs `program mode` to its end with this sandbox's folders and no core file.
    CrashRun Run(const std::string& program, const std::string& mode) const
    {
        std::vector<std::string> env;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            if (text.rfind("XDG_", 0) != 0 && text.rfind("SVASSISTANT_REGISTRY=", 0) != 0 &&
                text.rfind("BUGREPORT_RECORD_DIR=", 0) != 0)
                env.push_back(text);
        }
        env.push_back("XDG_DATA_HOME=" + DataDir());
        env.push_back("XDG_STATE_HOME=" + StateDir());
        env.push_back("XDG_RUNTIME_DIR=" + m_root / "run");
        env.push_back("SVASSISTANT_REGISTRY=" + RegistryDir());
        env.push_back("BUGREPORT_RECORD_DIR=" + RecordDir());
        std::vector<char*> envp;
        for (std::string& text : env)
            envp.push_back(text.data());
        envp.push_back(nullptr);
        std::string programArg = program;
        std::string modeArg = mode;
        char* argv[] = {programArg.data(), modeArg.data(), nullptr};

        CrashRun run;
        run.pid = fork();
        if (run.pid == 0) {
            const rlimit noCore {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
        while (waitpid(run.pid, &run.status, 0) < 0 && errno == EINTR) {
        }
        return run;
    }

    std::vector<std::string> DumpNames() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(DumpFolder(), ec))
            if (entry.path().extension() == ".dmp")
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Waits until the stand-in reporter has recorded `count` starts (it runs
    // on after the crashed process has ended), then reads them.
    std::vector<ReporterRecord> WaitForRecords(size_t count) const
    {
        svtest::WaitFor([&] { return RecordFiles().size() >= count; }, std::chrono::seconds(60));
        std::vector<ReporterRecord> records;
        for (const std::string& path : RecordFiles()) {
            std::ifstream in(path);
            ReporterRecord record;
            std::getline(in, record.cwd);
            for (std::string line; std::getline(in, line);)
                record.args.push_back(line);
            records.push_back(record);
        }
        return records;
    }

private:
    std::vector<std::string> RecordFiles() const
    {
        std::vector<std::string> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(RecordDir(), ec))
            if (entry.path().extension() == ".args")
                files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }

    svtest::TempFolder m_root;
};

} // namespace crashtest
