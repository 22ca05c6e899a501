#include "LoopbackServer.h"

#include <httplib.h>

#include <cryptopp/filters.h>
#include <cryptopp/gzip.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <thread>

namespace nettest {

// Multiplies index+1 by a fixed odd constant, keeps the top byte and XORs it with index>>20, so
// each byte depends only on its absolute index; any slice of a body can be rebuilt on its own,
// which lets ranged responses and file checks agree.
uint8_t PatternByte(uint64_t index)
{
    uint64_t x = (index + 1) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint8_t>((x >> 56) ^ (index >> 20));
}

// Fills a string with the pattern bytes at offset through offset+length-1; a length of 0 gives an
// empty string.
std::string PatternBytes(uint64_t offset, size_t length)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(PatternByte(offset + i));
    return bytes;
}

bool WritePatternFile(const std::string& path, uint64_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Writes 1 MiB chunks with the last one cut to size-offset, e.g. size 2500000 gives chunks of
    // 1048576, 1048576 and 402848.
    const size_t chunk = 1 << 20;
    // The loop also stops as soon as the stream fails, so a failed open writes nothing.
    for (uint64_t offset = 0; offset < size && out; offset += chunk) {
        std::string bytes = PatternBytes(offset, static_cast<size_t>(std::min<uint64_t>(chunk, size - offset)));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // True only if the open and every write succeeded; size 0 leaves an empty, truncated file and
    // returns true.
    return static_cast<bool>(out);
}

int64_t FirstPatternMismatch(const std::string& path, uint64_t size)
{
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened reports a mismatch at index 0, never -1.
    if (!in)
        return 0;
    std::vector<char> buffer(1 << 20);
    uint64_t offset = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        size_t got = static_cast<size_t>(in.gcount());
        for (size_t i = 0; i < got; ++i) {
            // Bytes past size count as a mismatch, so a file longer than size fails at index size.
            if (offset + i >= size || static_cast<uint8_t>(buffer[i]) != PatternByte(offset + i))
                return static_cast<int64_t>(offset + i);
        }
        offset += got;
    }
    // A file that matched but ended early reports its length as the first missing index, e.g. 3
    // bytes read against size 5 gives 3.
    return offset == size ? -1 : static_cast<int64_t>(offset);
}

namespace {

// The fault script of one request, parsed from its query; -1 or 0 means that fault is off.
struct Options {
    bool noRange = false;
    bool gzip = false;
    bool badRange = false;
    // Body bytes to send before breaking the connection; -1 never breaks it.
    int64_t dropAfter = -1;
    // Body bytes to send before holding the connection until Stop; -1 never stalls.
    int64_t stallAfter = -1;
    // Pause before each chunk; a non-zero value also shrinks chunks to 16 KiB.
    int paceMs = 0;
    int64_t rangedDropAfter = -1;  // the same, for ranged responses only
    int rangedPaceMs = 0;
    int waitRanges = 0;  // unranged response: ranged requests to wait for after the first chunk
    bool etag = false;
    int faultyRequests = -1;  // only this many first requests for the path meet the faults; -1: all
};

// Flags count by presence alone; numeric options go through stoi/stoll, which throw on a value
// that isn't a number.
Options OptionsOf(const httplib::Request& req)
{
    Options options;
    options.noRange = req.has_param("norange");
    options.gzip = req.has_param("gzip");
    options.badRange = req.has_param("badrange");
    if (req.has_param("drop"))
        options.dropAfter = std::stoll(req.get_param_value("drop"));
    if (req.has_param("pace"))
        options.paceMs = std::stoi(req.get_param_value("pace"));
    if (req.has_param("rdrop"))
        options.rangedDropAfter = std::stoll(req.get_param_value("rdrop"));
    if (req.has_param("rpace"))
        options.rangedPaceMs = std::stoi(req.get_param_value("rpace"));
    if (req.has_param("waitranges"))
        options.waitRanges = std::stoi(req.get_param_value("waitranges"));
    options.etag = req.has_param("etag");
    if (req.has_param("dropfirst"))
        options.faultyRequests = std::stoi(req.get_param_value("dropfirst"));
    if (req.has_param("stall"))
        options.stallAfter = std::stoll(req.get_param_value("stall"));
    return options;
}

std::string Gzip(const std::string& data)
{
    std::string out;
    // The true flag pumps all input through the gzip filter before the constructor returns, so out
    // holds the whole compressed body.
    CryptoPP::StringSource source(data, true, new CryptoPP::Gzip(new CryptoPP::StringSink(out)));
    return out;
}

} // namespace

// httplib's stop() does nothing until the listening thread has marked the
// server running, and that thread would then accept forever: a server stopped
// right after its start (a test that never reaches it) must not race that.
void WaitUntilListening(const httplib::Server& server)
{
    // Polls every millisecond for at most 60 s, then returns anyway, whether or not the server
    // ever ran.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The pre-routing handler and the route run on the same server thread.
thread_local size_t t_requestIndex = 0;

// The state that server threads and test threads share; lock guards seen, ended and fileTag.
struct LoopbackServer::Impl {
    httplib::Server server;
    std::thread thread;
    mutable std::mutex lock;
    std::vector<SeenRequest> seen;
    // Counter behind endOrder, incremented under lock as each response ends.
    int ended = 0;
    std::string filePath;
    std::string fileTag;
    // Set once by Stop; each wait below checks it, so no handler sleeps past shutdown.
    std::atomic<bool> stopping{false};
    std::mutex stallLock;
    std::condition_variable stallWake;
    std::condition_variable rangeArrived;  // with lock: a request was recorded

    // Reads body bytes [offset, offset + length) of the current source.
    std::function<std::string(uint64_t, size_t)> SourceOf(const std::string& path)
    {
        // Only /file reads from disk; every other path gets the pattern, so /data bodies need no
        // storage.
        if (path == "/file") {
            // One descriptor per response, closed with the last copy of the reader.
            auto fd = std::shared_ptr<int>(new int(::open(filePath.c_str(), O_RDONLY | O_CLOEXEC)), [](int* p) {
                if (*p >= 0)
                    ::close(*p);
                delete p;
            });
            return [fd](uint64_t offset, size_t length) {
                std::string bytes;
                bytes.resize(length);  // one allocation per chunk; pread fills it
                // pread leaves the descriptor's file offset alone, so copies of the reader serving
                // different offsets don't disturb each other; an unopened file or a read error
                // gives -1.
                ssize_t got = *fd >= 0 ? ::pread(*fd, bytes.data(), length, static_cast<off_t>(offset)) : -1;
                // Short reads shrink the string; an empty result at end of file or on error makes
                // the content provider end the body.
                bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
                return bytes;
            };
        }
        return [](uint64_t offset, size_t length) { return PatternBytes(offset, length); };
    }

    // Ranged requests seen so far for path (the caller holds lock).
    int RangedRequestsFor(const std::string& path) const
    {
        // Counts the records with a non-empty Range header; unranged requests store an empty
        // string.
        int count = 0;
        for (const SeenRequest& request : seen)
            if (request.path == path && !request.range.empty())
                ++count;
        return count;
    }

    // Holds an unranged response until `count` ranged requests for its path
    // have come in (or the server stops), so a test sees the split every time.
    void WaitForRanges(const std::string& path, int count)
    {
        // Waits at most 120 s; the predicate is checked again under lock each time the pre-routing
        // handler records a request and notifies.
        std::unique_lock<std::mutex> guard(lock);
        rangeArrived.wait_for(guard, std::chrono::seconds(120),
                              [&] { return stopping.load() || RangedRequestsFor(path) >= count; });
    }

    // Blocks the handler thread until Stop sets stopping, or 120 s pass, keeping the connection
    // open with no bytes flowing.
    void Stall()
    {
        std::unique_lock<std::mutex> guard(stallLock);
        stallWake.wait_for(guard, std::chrono::seconds(120), [this] { return stopping.load(); });
    }

    void NoteSent(size_t index, int64_t sent)
    {
        // The index comes from the thread-local set by the pre-routing handler; the bound check
        // skips any index outside the list.
        std::lock_guard<std::mutex> guard(lock);
        if (index < seen.size())
            seen[index].sentSoFar = sent;
    }

    // Records how far every response had got when this one is broken off.
    void NoteDrop(size_t index)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (index >= seen.size())
            return;
        // The snapshot is taken under lock, so all entries show one moment, before the broken
        // connection reaches the client.
        std::vector<int64_t> sent;
        for (const SeenRequest& request : seen)
            sent.push_back(request.sentSoFar);
        seen[index].sentByAllAtDrop = std::move(sent);
    }

    // How many requests for path arrived before the one numbered index.
    int RequestNumberFor(const std::string& path, size_t index) const
    {
        // E.g. records /a, /b, /a with index 2 give 1: this is the second /a request, compared
        // with dropfirst to spare the later ones.
        std::lock_guard<std::mutex> guard(lock);
        int number = 0;
        for (size_t i = 0; i < index && i < seen.size(); ++i)
            number += seen[i].path == path ? 1 : 0;
        return number;
    }

    std::string TagFor(const std::string& path, uint64_t size) const
    {
        std::lock_guard<std::mutex> guard(lock);
        // An empty tag from SetFileTag falls back to "file"; /data tags depend only on size, so
        // they stay the same across requests.
        if (path == "/file")
            return fileTag.empty() ? "file" : fileTag;
        return "data-" + std::to_string(size);
    }

    // Records that the response to the request numbered index ended.
    void NoteEnd(size_t index, int64_t sent)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (index < seen.size()) {
            seen[index].bytesSent = sent;
            // ++ended numbers the first response to end 1, the next 2, and so on.
            seen[index].endOrder = ++ended;
        }
    }

    // Picks the effective options, applies ETag and If-Range, then either sends a gzip body whole
    // or installs a content provider that streams chunks and carries out drop, stall, pace and
    // waitranges.
    void ServeBody(const httplib::Request& req, httplib::Response& res, uint64_t size)
    {
        Options options = OptionsOf(req);
        const bool askedForRange = !req.ranges.empty();  // noted before the options below hide it
        if (askedForRange) {
            // Ranged responses take rdrop and rpace in place of drop and pace.
            if (options.rangedDropAfter >= 0)
                options.dropAfter = options.rangedDropAfter;
            if (options.rangedPaceMs > 0)
                options.paceMs = options.rangedPaceMs;
        }
        size_t index = t_requestIndex;
        // Once dropfirst requests for this path came before this one, it is served without drop or
        // stall; pace still applies.
        if (options.faultyRequests >= 0 && RequestNumberFor(req.path, index) >= options.faultyRequests)
            options.dropAfter = options.stallAfter = -1;
        if (options.etag) {
            std::string tag = "\"" + TagFor(req.path, size) + "\"";
            res.set_header("ETag", tag);
            // A missing If-Range keeps the range; one that differs from the tag makes httplib send
            // 200 with the whole body.
            if (req.has_header("If-Range") && req.get_header_value("If-Range") != tag)
                const_cast<httplib::Request&>(req).ranges.clear();  // changed: the whole new body
        }
        auto source = SourceOf(req.path);
        if (options.gzip) {
            res.set_header("Content-Encoding", "gzip");
            // The whole body is read and compressed up front; the ranges are cleared because
            // httplib would otherwise cut the compressed bytes.
            std::string body = Gzip(source(0, static_cast<size_t>(size)));
            const_cast<httplib::Request&>(req).ranges.clear();
            res.set_content(body, "application/octet-stream");
            return;
        }
        if (options.noRange || options.badRange) {
            bool ranged = !req.ranges.empty();
            // httplib would cut the body to the range by itself: hide the range from it.
            const_cast<httplib::Request&>(req).ranges.clear();
            // Answers 206 with a Content-Range that always claims bytes 0 to size-1, e.g. size
            // 1000 gives "bytes 0-999/1000", whatever range was asked.
            if (options.badRange && ranged) {
                res.status = 206;
                res.set_header("Content-Range", "bytes 0-" + std::to_string(size - 1) + "/" + std::to_string(size));
            }
        }
        // Body bytes sent so far, shared by the provider's calls and the release callback.
        auto sent = std::make_shared<int64_t>(0);
        // Ranged responses never wait, since they are the requests the wait counts.
        int waitRanges = askedForRange ? 0 : options.waitRanges;
        std::string path = req.path;
        res.set_content_provider(
            static_cast<size_t>(size), "application/octet-stream",
            [this, source, options, sent, waitRanges, path, index](size_t offset, size_t length,
                                                                   httplib::DataSink& sink) {
                // Waiting starts only after the first chunk went out, so the client has the
                // transfer under way and can send its ranged requests.
                if (waitRanges > 0 && *sent > 0)
                    WaitForRanges(path, waitRanges);
                // 16 KiB chunks when paced, else 256 KiB, never more than httplib asked for.
                size_t chunk = std::min<size_t>(length, options.paceMs > 0 ? 16 * 1024 : 256 * 1024);
                if (options.paceMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(options.paceMs));
                // Brings the total to exactly dropAfter: e.g. dropAfter 100000 with 98304 sent
                // writes 1696 more bytes, then returns false.
                if (options.dropAfter >= 0 && *sent + static_cast<int64_t>(chunk) > options.dropAfter) {
                    std::string bytes = source(offset, static_cast<size_t>(options.dropAfter - *sent));
                    sink.write(bytes.data(), bytes.size());
                    NoteSent(index, *sent + static_cast<int64_t>(bytes.size()));
                    NoteDrop(index);
                    return false;  // breaks the connection mid-body
                }
                // Sends up to stallAfter bytes in total, holds the connection until Stop or the
                // 120 s limit, then ends the body.
                if (options.stallAfter >= 0 && *sent + static_cast<int64_t>(chunk) > options.stallAfter) {
                    std::string bytes = source(offset, static_cast<size_t>(options.stallAfter - *sent));
                    sink.write(bytes.data(), bytes.size());
                    Stall();
                    return false;
                }
                std::string bytes = source(offset, chunk);
                // An empty read, e.g. a /file shorter than announced, ends the response early.
                if (bytes.empty())
                    return false;
                sink.write(bytes.data(), bytes.size());
                *sent += static_cast<int64_t>(bytes.size());
                NoteSent(index, *sent);
                return true;
            },
            [this, index, sent](bool) { NoteEnd(index, *sent); });
    }
};

// Registers the recorder and the routes, binds the port, starts the listening thread and returns
// once it runs; the handlers hold impl by reference, which stays valid because Stop joins the
// thread.
LoopbackServer::LoopbackServer(int port) : m_impl(std::make_unique<Impl>())
{
    Impl& impl = *m_impl;
    impl.server.set_pre_routing_handler([&impl](const httplib::Request& req, httplib::Response&) {
        std::lock_guard<std::mutex> guard(impl.lock);
        // Stores the record's index for ServeBody, which runs next on this same thread.
        t_requestIndex = impl.seen.size();
        SeenRequest seen;
        seen.method = req.method;
        seen.path = req.path;
        seen.range = req.get_header_value("Range");
        seen.ifRange = req.get_header_value("If-Range");
        impl.seen.push_back(std::move(seen));
        // Wakes WaitForRanges so it counts the ranged requests again.
        impl.rangeArrived.notify_all();
        // Unhandled lets routing go on to the matching route.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    impl.server.Get(R"(/data/(\d+))", [&impl](const httplib::Request& req, httplib::Response& res) {
        // The pattern \d+ ensures digits, but stoull still throws on a value beyond 64 bits.
        impl.ServeBody(req, res, std::stoull(req.matches[1]));
    });
    impl.server.Get("/file", [&impl](const httplib::Request& req, httplib::Response& res) {
        // Opened at the end only to learn the size; a missing or unset path gives 404.
        std::ifstream in(impl.filePath, std::ios::binary | std::ios::ate);
        if (!in) {
            res.status = 404;
            return;
        }
        impl.ServeBody(req, res, static_cast<uint64_t>(in.tellg()));
    });
    impl.server.Get("/redirect", [](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Hop", "1");
        // The to value is used as given; an absent parameter gives an empty location.
        res.set_redirect(req.get_param_value("to"), 302);
    });
    impl.server.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        // Any digits become the status, e.g. /status/503 answers 503 with the body "status 503".
        res.status = std::stoi(req.matches[1]);
        res.set_content("status " + std::string(req.matches[1]), "text/plain");
    });
    impl.server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Seen-Test", req.get_header_value("X-Test"));
        res.set_header("X-Seen-Cookie", req.get_header_value("Cookie"));
        res.set_header("X-Seen-Type", req.get_header_value("Content-Type"));
        if (req.is_multipart_form_data()) {
            std::string listing;
            // One line per part, keyed by field name; a part without a filename leaves the middle
            // field empty.
            for (const auto& [name, file] : req.files)
                listing += name + "|" + file.filename + "|" + file.content + "\n";
            res.set_content(listing, "text/plain");
            return;
        }
        res.set_content(req.body, "application/octet-stream");
    });
    // Reads and writes on a connection give up after 60 s.
    impl.server.set_read_timeout(60, 0);
    impl.server.set_write_timeout(60, 0);
    // A fixed port that fails to bind gives -1; bind_to_any_port returns the port it chose.
    if (port > 0)
        m_port = impl.server.bind_to_port("127.0.0.1", port) ? port : -1;
    else
        m_port = impl.server.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks in this thread until server.stop() is called.
    impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
    WaitUntilListening(impl.server);
}

LoopbackServer::~LoopbackServer()
{
    Stop();
}

void LoopbackServer::Stop()
{
    // A second Stop, or one after Wait joined, returns at once.
    if (!m_impl->thread.joinable())
        return;
    {
        // stopping is set under stallLock, so a Stall caller can't check it and then miss the
        // notify.
        std::lock_guard<std::mutex> guard(m_impl->stallLock);
        m_impl->stopping = true;
    }
    {
        // The range waiters sleep under the record lock: take it once so none
        // misses the stop between its check and its wait.
        std::lock_guard<std::mutex> guard(m_impl->lock);
    }
    m_impl->stallWake.notify_all();
    m_impl->rangeArrived.notify_all();
    // stop ends the accept loop; join then waits for listen_after_bind to return.
    m_impl->server.stop();
    m_impl->thread.join();
}

void LoopbackServer::Wait()
{
    // Blocks until something stops the server and the listening thread ends.
    if (m_impl->thread.joinable())
        m_impl->thread.join();
}

void LoopbackServer::ServeFile(const std::string& path)
{
    // Set without the lock, so it must be set before requests for /file arrive.
    m_impl->filePath = path;
}

void LoopbackServer::SetFileTag(const std::string& tag)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    m_impl->fileTag = tag;
}

std::string LoopbackServer::Url(const std::string& pathAndQuery) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + pathAndQuery;
}

std::vector<SeenRequest> LoopbackServer::Requests() const
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    // Returns a copy, so callers read it without holding the lock.
    return m_impl->seen;
}

std::vector<std::string> LoopbackServer::RangesFor(const std::string& path) const
{
    std::vector<std::string> ranges;
    for (const SeenRequest& request : Requests())
        if (request.path == path)
            ranges.push_back(request.range);
    return ranges;
}

// Binding port 0 lets the kernel pick a free port; getsockname reads it back and the socket closes
// without listening, so nothing listens there afterwards.
int RefusedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

} // namespace nettest
