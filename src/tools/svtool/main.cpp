// svtool: the program's libraries driven from a terminal.

#include "CommandRegistry.h"
#include "diag/CrashHandler.h"

#include <cstdio>
#include <string>
#include <vector>

static void PrintUsage()
{
    std::fprintf(stderr, "usage: svtool COMMAND [ARGS...]\n\ncommands:\n");
    for (const auto& [name, command] : svtool::CommandRegistry::Instance().Commands())
        std::fprintf(stderr, "  %s\n", command.usage.c_str());
}

int main(int argc, char** argv)
{
    core_crash::InstallCrashHandler();
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        PrintUsage();
        return argc < 2 ? 1 : 0;
    }
    const svtool::Command* command = svtool::CommandRegistry::Instance().Find(argv[1]);
    if (!command) {
        PrintUsage();
        return svtool::Fail(std::string("unknown command '") + argv[1] + "'");
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    return command->run(args);
}
