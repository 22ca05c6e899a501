#pragma once
// A loopback HTTP server for the networking tests, with scripted faults.
//
// Routes:
//   GET  /data/<size>     <size> bytes of PatternByte(i); Range requests get 206.
//   GET  /file            the file given to ServeFile, same options.
//        ?norange=1       ranges are ignored: always 200 with the whole body
//        &drop=<n>        the connection breaks after n bytes of this response's body
//        &rdrop=<n>, &rpace=<ms>   drop and pace for ranged responses only
//        &stall=<n>       after n bytes nothing more is sent until the server stops
//        &pace=<ms>       16 KiB chunks, each after a pause of <ms>
//        &waitranges=<n>  the whole-body (unranged) response sends its first chunk,
//                         then waits until n ranged requests for the same path
//                         have arrived: the split is then certain, not a race
//                         between the main transfer and the ranged ones
//        &gzip=1          the whole body gzip-encoded (Content-Encoding: gzip)
//        &badrange=1      ranges are answered 206 but always from byte 0
//        &etag=1          an ETag ("data-<size>", or for /file the tag SetFileTag gave);
//                         a Range whose If-Range differs gets 200 with the whole body
//        &dropfirst=<k>   drop/rdrop/stall break only the first k requests for the path
//   GET  /redirect?to=<path>   302 to <path> (the redirect carries an X-Hop header)
//   GET  /status/<code>        that status with the body "status <code>"
//   POST /echo            200; body echoed; X-Seen-Test / X-Seen-Cookie / X-Seen-Type
//                         repeat those request headers; multipart parts are listed
//                         as "name|filename|content" lines instead.
// Every request is recorded (path and Range header) for the tests to inspect.
// The server listens on 127.0.0.1 at a free port and stops in its destructor.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nettest {

uint8_t PatternByte(uint64_t index);
std::string PatternBytes(uint64_t offset, size_t length);
// Writes size pattern bytes to path.
bool WritePatternFile(const std::string& path, uint64_t size);
// First index where the file differs from the pattern of size bytes, or -1 when
// it matches exactly (size included).
int64_t FirstPatternMismatch(const std::string& path, uint64_t size);

struct SeenRequest {
    std::string method;
    std::string path;
    std::string range;
    std::string ifRange;
    int64_t bytesSent = -1;  // body bytes handed to the socket, once the response ended
    int endOrder = 0;        // 1 for the first response to end, 2 for the next, ...
    int64_t sentSoFar = 0;   // body bytes handed to the socket up to now
    // For a response broken by drop/rdrop: every request's sentSoFar at the
    // moment of the break (indexed like Requests()), before the client could see it.
    std::vector<int64_t> sentByAllAtDrop;
};

class LoopbackServer {
public:
    // port 0: any free port. Port() is -1 when the port could not be bound.
    explicit LoopbackServer(int port = 0);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Also serves /file from this file.
    void ServeFile(const std::string& path);
    // The ETag /file answers with under &etag=1 (a new tag: the file changed).
    void SetFileTag(const std::string& tag);

    int Port() const { return m_port; }
    std::string Url(const std::string& pathAndQuery) const;
    std::vector<SeenRequest> Requests() const;
    // Ranges asked on path, in arrival order (empty entries for unranged requests).
    std::vector<std::string> RangesFor(const std::string& path) const;

    // Blocks until the server runs; used by the fixture program.
    void Wait();
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_port = 0;
};

// A port on 127.0.0.1 where nothing listens (bound and closed again).
int RefusedPort();

} // namespace nettest
