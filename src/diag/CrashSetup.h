#pragma once
// Everything the crash handler needs that cannot be had safely inside a
// signal handler, worked out once at installation: the program's path, title,
// version and build id, the dump folder, where the reporter is, and the local
// time zone's offset. Never changed afterwards, so that any number of
// crashing threads may read it at once.

#include <string>

namespace core_crash {

class CrashSetup {
public:
    static constexpr const char* kReporterName = "BugReport";
    // The development layout of the "TestNetwork" tool: the reporter's debug
    // build lies in this folder relative to the tool's own.
    static constexpr const char* kTestNetworkTitle = "TestNetwork";
    static constexpr const char* kTestNetworkReporterDir = "../../../PinwickView/output/Bin/Debug/";

    // Reads everything from the running program and the environment.
    static CrashSetup FromRunningProgram();

    std::string program;        // full path of the running program
    std::string title;          // its file name without the last extension
    std::string fileVersion;    // "1.0.0.1", empty without version information
    std::string versionDigits;  // the file version without its dots
    std::string buildId;        // the GNU build id in hexadecimal, or empty
    std::string dumpFolder;     // <LocalAppData>/SvAssistant/Bugreport/
    std::string reporterDir;    // the folder the reporter is looked for in first
    std::string reporterPath;   // reporterDir + "BugReport"
    std::string pathReporterDir;  // where PATH has a "BugReport", or empty
    std::string pathReporterPath;
    long utcOffset = 0;         // seconds east of UTC at installation

    // The reporter folder for a program title: the program's folder, or the
    // development folder for "TestNetwork" (exact, case-sensitive).
    static std::string ReporterDirFor(const std::string& appDir, const std::string& title);
    // The build id of the running program's own ELF notes, in hexadecimal.
    static std::string RunningBuildId();
};

} // namespace core_crash
