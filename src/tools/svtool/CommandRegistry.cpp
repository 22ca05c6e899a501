/*
 * Holds the process-wide table of svtool commands, keyed by name, and the helper that reports a
 * one-line failure.
 */
#include "CommandRegistry.h"

#include <cstdio>

namespace svtool {

CommandRegistry& CommandRegistry::Instance()
{
    // Built on first call, so static SVTOOL_COMMAND registrations in any file can reach it
    // whatever their initialization order.
    static CommandRegistry registry;
    return registry;
}

void CommandRegistry::Add(const std::string& name, const std::string& usage, CommandFn run)
{
    // A second Add under the same name replaces the earlier command.
    m_commands[name] = Command { usage, run };
}

const Command* CommandRegistry::Find(const std::string& name) const
{
    auto it = m_commands.find(name);
    return it == m_commands.end() ? nullptr : &it->second;
}

int Fail(const std::string& reason)
{
    std::fprintf(stderr, "svtool: %s\n", reason.c_str());
    return 1;
}

} // namespace svtool
