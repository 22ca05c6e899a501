#pragma once
// Starts a server program whose first line on standard output says where it
// listens, and waits for that line: the read blocks until the server listens
// or has died (end of file, empty line).

#include <string>
#include <unistd.h>
#include <vector>

namespace svtest {

struct StartedServer {
    pid_t pid = -1;
    std::string firstLine;
};

// argv[0] is looked up on PATH when it holds no '/'.
inline StartedServer StartServerProcess(const std::vector<std::string>& argv)
{
    StartedServer started;
    int out[2];
    if (::pipe(out) != 0)
        return started;
    std::vector<char*> args; // made before the fork: the child only execs
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    started.pid = ::fork();
    if (started.pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        started.firstLine.push_back(c);
    ::close(out[0]);
    return started;
}

} // namespace svtest
