// svtool: the program's libraries driven from a terminal.

#include "CommandRegistry.h"
#include "ProgramInfo.h"
#include "diag/CrashHandler.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each command's usage reads "SYNOPSIS   what it does". As GNU programs do,
// a short synopsis shares its line with the description; a long one has the
// description on the next line, at the same column.
void PrintCommands(std::FILE* out)
{
    // Descriptions start at this column. A synopsis of up to 20 characters shares its line: the
    // two-space indent plus the synopsis padded to 22 puts the description at column 24. A longer
    // synopsis gets a line of its own, and the description follows on the next line after 24
    // spaces.
    constexpr size_t kColumn = 24;
    // Commands() is a std::map, so commands are listed sorted by name.
    for (const auto& [name, command] : svtool::CommandRegistry::Instance().Commands()) {
        const std::string& usage = command.usage;
        // The first run of three spaces splits synopsis from description; a usage without one is
        // printed whole, with no description.
        const size_t gap = usage.find("   ");
        const std::string synopsis = usage.substr(0, gap);
        if (gap == std::string::npos) {
            std::fprintf(out, "  %s\n", synopsis.c_str());
            continue;
        }
        // The description starts at the first non-space after the gap, so wider gaps are accepted.
        const std::string description = usage.substr(usage.find_first_not_of(' ', gap));
        if (synopsis.size() + 2 <= kColumn - 2)
            std::fprintf(out, "  %-*s%s\n", int(kColumn - 2), synopsis.c_str(), description.c_str());
        else
            std::fprintf(out, "  %s\n%*s%s\n", synopsis.c_str(), int(kColumn), "", description.c_str());
    }
}

void PrintHelp()
{
    std::printf("Usage: svtool COMMAND [ARGS]...\n"
                "Drive SvAssistant's libraries from a terminal: the service envelope and\n"
                "requests, downloads, extraction, the runtime, the settings store, the event\n"
                "reporter, crash dumps, and a whole install without a window.\n"
                "\n"
                "Commands:\n");
    PrintCommands(stdout);
    std::printf("\n"
                "Options:\n"
                "  -h, --help     display this help and exit\n"
                "      --version  output version information and exit\n"
                "\n"
                "Progress is drawn as bars on a terminal and as plain lines otherwise.\n"
                "\n"
                "Exit status:\n"
                "  0  the command succeeded\n"
                "  1  it failed; a one-line reason is on standard error\n");
}

void PrintUsage()
{
    std::fprintf(stderr, "usage: svtool COMMAND [ARGS]...\n\ncommands:\n");
    PrintCommands(stderr);
    std::fprintf(stderr, "Try 'svtool --help' for more information.\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2) {
        // Only the first word: a command's own arguments are its business.
        char* first[] = {argv[0], argv[1]};
        // Help and version are answered before the crash handler is installed, and each exits with
        // status 0.
        switch (tools::FindInfoRequest(2, first)) {
        case tools::InfoRequest::Help:
            PrintHelp();
            return 0;
        case tools::InfoRequest::Version:
            tools::PrintVersion("svtool");
            return 0;
        case tools::InfoRequest::None:
            break;
        }
    }
    // Installed only once the arguments show that a command is about to be looked up and run.
    core_crash::InstallCrashHandler();
    // With no command at all, the usage list goes to stderr and the exit status is 1.
    if (argc < 2) {
        PrintUsage();
        return 1;
    }
    // An unknown name prints the usage list first, then the one-line reason, both on stderr, and
    // exits with status 1.
    const svtool::Command* command = svtool::CommandRegistry::Instance().Find(argv[1]);
    if (!command) {
        PrintUsage();
        return svtool::Fail(std::string("unknown command '") + argv[1] + "'");
    }
    // The command sees only the words after its name, and its return value becomes the exit
    // status.
    std::vector<std::string> args(argv + 2, argv + argc);
    return command->run(args);
}
