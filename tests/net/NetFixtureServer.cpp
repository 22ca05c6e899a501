// netfixtureserver [--file PATH] [--lifetime SECONDS]
// Runs the tests' loopback server as a program: prints "port N" on its first
// line, serves /file from PATH, and ends on SIGTERM, SIGINT, when stdin closes
// or after SECONDS (default 600), so a forgotten server never lingers.

#include "LoopbackServer.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

static volatile std::sig_atomic_t s_stop = 0;

static void OnSignal(int)
{
    s_stop = 1;
}

int main(int argc, char** argv)
{
    std::string file;
    long lifetime = 600;
    bool watchStdin = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--file") && i + 1 < argc)
            file = argv[++i];
        else if (!std::strcmp(argv[i], "--lifetime") && i + 1 < argc)
            lifetime = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--watch-stdin"))
            watchStdin = true;
        else {
            std::fprintf(stderr, "usage: netfixtureserver [--file PATH] [--lifetime SECONDS] [--watch-stdin]\n");
            return 2;
        }
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);

    nettest::LoopbackServer server;
    if (!file.empty())
        server.ServeFile(file);
    std::printf("port %d\n", server.Port());
    std::fflush(stdout);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(lifetime);
    while (!s_stop && std::chrono::steady_clock::now() < deadline) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        int ready = ::poll(watchStdin ? &in : nullptr, watchStdin ? 1 : 0, 200);
        if (ready > 0 && (in.revents & (POLLIN | POLLHUP))) {
            char byte;
            if (::read(STDIN_FILENO, &byte, 1) <= 0)
                break;
        }
    }
    server.Stop();
    return 0;
}
