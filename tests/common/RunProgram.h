#pragma once
// Runs a program to its end with standard output and error on one pipe,
// collecting what it printed and its exit code.

#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"

#include <filesystem>
#include <string>
#include <vector>

namespace svtest {

struct ProgramRun {
    int exitCode = -1; // -1 when the program could not be started
    std::string output;
};

inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& currentDir = {})
{
    std::string commandLine = platform::CommandLine::Quote(program);
    for (const auto& arg : args)
        commandLine += " " + platform::CommandLine::Quote(arg);
    platform::ChildProcess child;
    platform::ChildOptions options;
    options.commandLine = commandLine;
    options.currentDir = currentDir.string();
    options.output = platform::ChildOutput::Pipe;
    ProgramRun run;
    if (!child.Start(options))
        return run;
    char buffer[4096];
    long got;
    while ((got = child.Read(buffer, sizeof(buffer))) > 0)
        run.output.append(buffer, static_cast<size_t>(got));
    child.Wait(run.exitCode);
    return run;
}

} // namespace svtest
