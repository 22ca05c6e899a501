/*
 * Scans the arguments for an information request and prints the version text for the programs.
 */
#include "ProgramInfo.h"

#include <cstdio>
#include <cstring>

namespace tools {

InfoRequest FindInfoRequest(int argc, char** argv)
{
    // Starts at 1 to skip the program name. The first match wins, so "--version --help" gives
    // Version.
    for (int i = 1; i < argc; ++i) {
        // After "--", a "--help" is an operand, not an option.
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return InfoRequest::Help;
        if (std::strcmp(argv[i], "--version") == 0)
            return InfoRequest::Version;
    }
    return InfoRequest::None;
}

void PrintVersion(const char* program)
{
    // SV_PROGRAM_VERSION is a macro, so the version is fixed when compiled.
    std::printf("%s (SvAssistant) %s\n"
                "Copyright (C) 2026 SvAssistant developers.\n",
                program, SV_PROGRAM_VERSION);
}

} // namespace tools
