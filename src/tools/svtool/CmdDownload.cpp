// svtool download URL FILE [--segments N] [--timeout MS] [--no-resume]: downloads
// through the networking library the way the install page does, with a progress
// bar (percent, speed, ETA) on a terminal and plain progress lines otherwise. A
// broken download of the same URL into FILE continues where it stopped unless
// --no-resume throws its partial file away first.
// Exit 0 only for HTTP 200 with the whole body in FILE.

#include "CommandRegistry.h"

#include "net/CDownloadState.h"
#include "net/CNetCallbackDispatch.h"
#include "net/CSaveFile.h"
#include "net/HttpManager.h"
#include "net/NetTypes.h"
#include "platform/EventLoop.h"
#include "support/SysUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace basic_net;

// The defaults apply when no option overrides them: one segment, a timeout of -1 passed to Request
// unchanged, and resuming allowed.
struct DownloadArgs {
    std::string url;
    std::string file;
    uint32_t segments = 1;
    int timeoutMs = -1;
    bool resume = true;
};

// Rejects empty text, trailing characters, overflow reported through errno, and values outside
// [minimum, maximum]. For example, "12x" and "" both fail, and out is left untouched.
bool ParseNumber(const std::string& text, long minimum, long maximum, long& out)
{
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < minimum || value > maximum)
        return false;
    out = value;
    return true;
}

// Returns an empty string on success, or the message to print. Options may come before, between or
// after the two positional words. Any other word starting with "--" is refused.
std::string ParseArgs(const std::vector<std::string>& args, DownloadArgs& out)
{
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        long value = 0;
        if (word == "--no-resume") {
            out.resume = false;
        } else if (word == "--segments" || word == "--timeout") {
            if (i + 1 >= args.size())
                return word + " needs a value";
            bool segments = word == "--segments";
            // --segments accepts 1 to 64 and --timeout accepts 0 to 0x7FFFFFFF, so the casts below
            // cannot overflow.
            if (!ParseNumber(args[++i], segments ? 1 : 0, segments ? 64 : 0x7FFFFFFF, value))
                return "bad value for " + word + ": '" + args[i] + "'";
            if (segments)
                out.segments = static_cast<uint32_t>(value);
            else
                out.timeoutMs = static_cast<int>(value);
        } else if (word.rfind("--", 0) == 0) {
            return "unknown option '" + word + "'";
        } else {
            positional.push_back(word);
        }
    }
    if (positional.size() != 2)
        return "usage: svtool download URL FILE [--segments N] [--timeout MS] [--no-resume]";
    out.url = positional[0];
    out.file = positional[1];
    return {};
}

// Names the networking library's result codes for the failure messages. Any other value prints as
// "unknown".
const char* ResultName(int code)
{
    switch (code) {
    case R_OK: return "R_OK";
    case R_FAIL: return "R_FAIL";
    case R_PARAM: return "R_PARAM";
    case R_BUSY: return "R_BUSY";
    case R_CANCELED: return "R_CANCELED";
    case R_TIMEOUT: return "R_TIMEOUT";
    case R_RESOLVE: return "R_RESOLVE";
    case R_CONNECT: return "R_CONNECT";
    case R_PROTOCOL: return "R_PROTOCOL";
    case R_PARTIAL: return "R_PARTIAL";
    case R_WRITE: return "R_WRITE";
    case R_SSL_CONNECT: return "R_SSL_CONNECT";
    default: return "unknown";
    }
}

// Divides by 1024 until the value is below 1024 or the unit reaches TiB. Whole bytes get no
// decimals. For example, 1536 becomes "1.5 KiB" and 512 becomes "512 B".
std::string HumanBytes(double bytes)
{
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

// With no speed, or a negative remainder, it gives "--:--". Otherwise it shows whole seconds as
// mm:ss, or as h:mm:ss from an hour up. For example, 3,725,000 bytes left at 1000 B/s gives 3725
// s, shown as "1:02:05".
std::string Eta(int64_t remaining, int32_t speed)
{
    if (speed <= 0 || remaining < 0)
        return "--:--";
    int64_t seconds = remaining / speed;
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    return text;
}

class ProgressView {
public:
    ProgressView() : m_tty(isatty(STDOUT_FILENO)) {}

    void Show(const NetProgressInfo& progress)
    {
        // The percent is -1 when the total is unknown and is printed as 0. On a terminal, the bar
        // is redrawn over the same line with a carriage return. For example, 50% fills 20 of the
        // 40 cells with '#'.
        int percent = progress.total > 0 ? static_cast<int>(progress.now * 100 / progress.total) : -1;
        std::string speed = HumanBytes(progress.speed) + "/s";
        std::string eta = progress.total > 0 ? Eta(progress.total - progress.now, progress.speed) : "--:--";
        if (!m_tty) {
            std::printf("progress %d%% %lld/%lld bytes %s eta %s\n", std::max(percent, 0),
                        static_cast<long long>(progress.now), static_cast<long long>(progress.total), speed.c_str(),
                        eta.c_str());
        } else {
            int filled = std::clamp(percent, 0, 100) * kWidth / 100;
            std::printf("\r[%s%s] %3d%%  %10s  ETA %s ", std::string(filled, '#').c_str(),
                        std::string(kWidth - filled, '.').c_str(), std::max(percent, 0), speed.c_str(), eta.c_str());
            m_drawn = true;
        }
        std::fflush(stdout);
    }

    bool Drawn() const { return m_drawn; }

    // The newline closes a bar left on the terminal line. Plain progress lines already end with
    // one.
    void End()
    {
        if (m_drawn)
            std::printf("\n");
        std::fflush(stdout);
    }

private:
    static constexpr int kWidth = 40;
    bool m_tty;
    bool m_drawn = false;
};

// The defaults describe a download that never reported NET_FINISH: not finished, R_FAIL, and
// status 0.
struct Result {
    bool finished = false;
    int retCode = R_FAIL;
    int status = 0;
    uint64_t size = 0;
    int64_t elapsedMs = 0;
};

// Only a regular file counts. When asked for, its size comes from stat.
bool FileExists(const std::string& path, uint64_t* size = nullptr)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (size)
        *size = static_cast<uint64_t>(st.st_size);
    return true;
}

int RunDownload(const std::vector<std::string>& words)
{
    DownloadArgs args;
    std::string problem = ParseArgs(words, args);
    if (!problem.empty())
        return svtool::Fail(problem);

    // This is recorded before anything touches FILE, so a failed attempt can tell whether the file
    // was its own.
    bool existedBefore = FileExists(args.file);
    // --no-resume deletes the partial file and its state file, so the client starts from byte 0
    // instead of continuing.
    if (!args.resume) {
        std::string part = args.file + CSaveFile::kPartSuffix;
        ::unlink(CDownloadState::PathFor(part).c_str());
        ::unlink(part.c_str());
    }
    IHttpClient* client = CreateHttpClient();
    if (!client)
        return svtool::Fail("download failed: the network library could not start");

    ProgressView view;
    Result result;
    // Callbacks arrive through the message loop. NET_FINISH stores the outcome and posts the quit
    // message that ends RunMessageLoop below.
    CNetCallbackDispatch dispatch([&](NetCallbackType type, void* info, void*) {
        if (type == NET_PROGRESS && info) {
            view.Show(*static_cast<NetProgressInfo*>(info));
        } else if (type == NET_FINISH && info) {
            auto* finish = static_cast<NetFinishInfo*>(info);
            result = {true, finish->ret_code, finish->responseCode, finish->size, finish->elapsed};
            // The final bar is drawn only for a full success, and only if a bar was already drawn.
            if (finish->ret_code == R_OK && finish->responseCode == 200 && view.Drawn()) {
                NetProgressInfo last;  // the bar ends full rather than at its last report
                last.total = last.now = static_cast<int64_t>(finish->size);
                last.speed = finish->speed;
                view.Show(last);
            }
            platform::PostQuitMessage(0);
        }
    });
    client->SetSaveFile(util::MultiByteToWide(args.file, util::CP_ACP).c_str());
    client->SetSegments(args.segments);
    // A result other than R_OK means nothing was started, so the loop is skipped; no NET_FINISH
    // would ever arrive to end it.
    int started = client->Request(args.url.c_str(), &dispatch, nullptr, args.timeoutMs);
    if (started == R_OK)
        platform::RunMessageLoop();
    // The bar's line is closed and the client destroyed before any result line is printed.
    view.End();
    DestroyHttpClient(client);

    if (started != R_OK)
        return svtool::Fail("download failed: request not started, result code " + std::to_string(started) + " (" +
                            ResultName(started) + ")");
    uint64_t onDisk = 0;
    // Success also needs the file on disk to be exactly the size the library reported. A short or
    // missing file fails even with HTTP 200.
    bool whole = FileExists(args.file, &onDisk) && onDisk == result.size;
    if (result.retCode == R_OK && result.status == 200 && whole) {
        // The elapsed time is clamped to at least 1 ms, so the speed never divides by zero. For
        // example, 2,097,152 bytes in 500 ms gives "4.0 MiB/s".
        double seconds = std::max<double>(result.elapsedMs, 1) / 1000.0;
        std::printf("downloaded %llu bytes to %s in %.2f s (%s/s)\n", static_cast<unsigned long long>(result.size),
                    args.file.c_str(), seconds, HumanBytes(result.size / seconds).c_str());
        return 0;
    }
    // A file that only this attempt put there does not stay behind.
    if (!existedBefore && result.retCode == R_OK)
        ::unlink(args.file.c_str());
    std::string reason = "download failed: result code " + std::to_string(result.retCode) + " (" +
                         ResultName(result.retCode) + "), HTTP status " + std::to_string(result.status);
    if (result.retCode == R_OK && result.status == 200)
        reason += ", file does not hold the whole body";
    return svtool::Fail(reason);
}

} // namespace

SVTOOL_COMMAND("download",
               "download URL FILE [--segments N] [--timeout MS] [--no-resume]   download URL into FILE in N parallel byte ranges (default 1); a broken download continues unless --no-resume",
               RunDownload);
