#pragma once
// svtool's commands register themselves here, one file per command:
//
//   static int RunReg(const std::vector<std::string>& args);
//   SVTOOL_COMMAND("reg", "reg get|set|delete ROOT SUBKEY [NAME [VALUE]]", RunReg);
//
// args holds the words after the command name. A command returns the process
// exit code: 0 on success, 1 with a one-line reason on stderr otherwise.

#include <map>
#include <string>
#include <vector>

namespace svtool {

using CommandFn = int (*)(const std::vector<std::string>& args);

struct Command {
    std::string usage;
    CommandFn run = nullptr;
};

class CommandRegistry {
public:
    static CommandRegistry& Instance();

    void Add(const std::string& name, const std::string& usage, CommandFn run);
    const Command* Find(const std::string& name) const;
    const std::map<std::string, Command>& Commands() const { return m_commands; }

private:
    std::map<std::string, Command> m_commands;
};

struct CommandRegistration {
    CommandRegistration(const char* name, const char* usage, CommandFn run)
    {
        CommandRegistry::Instance().Add(name, usage, run);
    }
};

// Prints "svtool: <reason>" to stderr and returns 1, for one-line failures.
int Fail(const std::string& reason);

} // namespace svtool

#define SVTOOL_CONCAT_INNER(a, b) a##b
#define SVTOOL_CONCAT(a, b) SVTOOL_CONCAT_INNER(a, b)
#define SVTOOL_COMMAND(name, usage, fn) \
    static ::svtool::CommandRegistration SVTOOL_CONCAT(s_svtoolCommand, __LINE__)(name, usage, fn)
