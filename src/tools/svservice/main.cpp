// svservice --listen HOST:PORT --data DIR [--lifetime SECONDS]
//
// Serves the service contract from DIR (see ServiceServer.h). Port 0 picks a
// free port. Prints "svservice listening on http://HOST:PORT" once it accepts
// connections. Ends on SIGINT or SIGTERM, or after --lifetime seconds, so that
// a test that forgets it does not leave it running.

#include "ProgramInfo.h"
#include "ReportStore.h"
#include "ServiceData.h"
#include "ServiceServer.h"
#include "platform/ThreadSignalStack.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <getopt.h>
#include <string>
#include <thread>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: svservice --listen HOST:PORT --data DIR [--lifetime SECONDS]\n"
                         "Try 'svservice --help' for more information.\n");
    return 2;
}

void PrintHelp()
{
    std::printf(
        "Usage: svservice --listen HOST:PORT --data DIR [--lifetime SECONDS]\n"
        "Serve the SvAssistant service from a data folder: the model catalogue, the\n"
        "install records, the archives (with byte ranges) and the usage event reports.\n"
        "\n"
        "      --listen=HOST:PORT   address to listen on; port 0 picks a free port\n"
        "      --data=DIR           the data folder (catalogue.json, models/, files/);\n"
        "                           reports are stored in DIR/reports.sqlite\n"
        "      --lifetime=SECONDS   stop after SECONDS (default: run until SIGINT or SIGTERM)\n"
        "  -h, --help               display this help and exit\n"
        "      --version            output version information and exit\n"
        "\n"
        "Once it accepts connections it prints \"svservice listening on http://HOST:PORT\"\n"
        "on standard output; its log lines go to standard error.\n"
        "\n"
        "Exit status:\n"
        "  0  stopped by a signal or at the end of its lifetime\n"
        "  1  the reports database cannot be opened, or the address cannot be bound\n"
        "  2  wrong arguments\n");
}

bool SplitHostPort(const std::string& text, std::string* host, int* port)
{
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    *host = text.substr(0, colon);
    if (host->size() > 2 && host->front() == '[' && host->back() == ']')
        *host = host->substr(1, host->size() - 2);
    char* end = nullptr;
    const long value = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || end == text.c_str() + colon + 1 || value < 0 || value > 65535)
        return false;
    *port = static_cast<int>(value);
    return true;
}

// Returns when SIGINT or SIGTERM arrives or the lifetime has passed. A stop
// and continue (SIGSTOP, SIGCONT: a debugger, a shell's job control, a test
// that holds the server still) interrupts the wait without ending it.
void WaitForStopSignal(const sigset_t& stopSignals, long lifetimeSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(lifetimeSeconds);
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::nanoseconds::zero())
            return;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        timespec limit{static_cast<time_t>(seconds.count()),
                       static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
        if (sigtimedwait(&stopSignals, nullptr, &limit) >= 0 || errno != EINTR)
            return;
    }
}

} // namespace

int main(int argc, char** argv)
{
    switch (tools::FindInfoRequest(argc, argv)) {
    case tools::InfoRequest::Help:
        PrintHelp();
        return 0;
    case tools::InfoRequest::Version:
        tools::PrintVersion("svservice");
        return 0;
    case tools::InfoRequest::None:
        break;
    }
    static const option options[] = {{"listen", required_argument, nullptr, 'l'},
                                     {"data", required_argument, nullptr, 'd'},
                                     {"lifetime", required_argument, nullptr, 't'},
                                     {nullptr, 0, nullptr, 0}};
    std::string listen;
    std::string folder;
    long lifetime = 0;
    for (int opt; (opt = getopt_long(argc, argv, "", options, nullptr)) != -1;) {
        if (opt == 'l')
            listen = optarg;
        else if (opt == 'd')
            folder = optarg;
        else if (opt == 't')
            lifetime = std::atol(optarg);
        else
            return Usage();
    }
    std::string host;
    int port = 0;
    if (listen.empty() || folder.empty() || optind != argc || !SplitHostPort(listen, &host, &port))
        return Usage();

    svservice::ReportStore reports;
    std::string reason;
    if (!reports.Open(folder + "/reports.sqlite", &reason)) {
        svservice::ServiceLog("cannot open %s/reports.sqlite: %s", folder.c_str(), reason.c_str());
        return 1;
    }
    svservice::ServiceData data(folder);
    svservice::ServiceServer server(data, reports);

    // Signals are taken by one thread with sigwait, so the server threads never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const int bound = server.Bind(host, port);
    if (bound < 0) {
        svservice::ServiceLog("cannot listen on %s", listen.c_str());
        return 1;
    }
    std::atomic<bool> serveEnded{false};
    std::thread stopper([&] {
        platform::ThreadSignalStack::EnsureForThisThread();
        WaitForStopSignal(stopSignals, lifetime > 0 ? lifetime : 365L * 24 * 3600);
        // A stop that comes before the server accepts would be lost, so it is
        // repeated until Serve has returned.
        while (!serveEnded) {
            if (server.IsRunning())
                server.Stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    std::printf("svservice listening on http://%s:%d\n", shownHost.c_str(), bound);
    std::fflush(stdout);
    svservice::ServiceLog("serving %s on %s:%d", folder.c_str(), host.c_str(), bound);
    server.Serve();
    serveEnded = true;
    // Ends the stop thread when the server stopped by itself.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    svservice::ServiceLog("stopped");
    return 0;
}
