#pragma once
// Records and codes shared by the net manager, its clients and their callers.

#include "platform/WinTypes.h"

#include <cstdint>

// POSIX's <unistd.h> defines R_OK (the read flag of access()) as a macro, which
// would turn basic_net::R_OK below into "basic_net::4". Include it first, so its
// guard keeps it from coming back, and drop the macro: code that includes this
// header and calls access() passes 4 for read permission.
#include <unistd.h>
#undef R_OK

namespace basic_net {

class IHttpClient;

enum NetCallbackType {
    NET_PROGRESS = 1,   // info: NetProgressInfo
    NET_FINISH = 2,     // info: NetFinishInfo
    NET_DATA = 1000,    // manager to client only; info: NetDataInfo
    NET_HEADER = 1001,  // manager to client only; info: NetDataInfo
};

// Result codes of a transfer (NetFinishInfo::ret_code) and of the client's set-up calls.
// There is deliberately no -8.
enum NetResult : int32_t {
    R_OK = 0,
    R_FAIL = -1,          // any other libcurl error, a refused handle, a segment that failed to start
    R_PARAM = -2,         // bad argument
    R_BUSY = -3,          // the client is running a request
    R_CANCELED = -4,      // stopped by the client, or a secondary segment ended with the main one
    R_TIMEOUT = -5,       // CURLE_OPERATION_TIMEDOUT, including the low-speed rule
    R_RESOLVE = -6,       // CURLE_COULDNT_RESOLVE_HOST
    R_CONNECT = -7,       // CURLE_COULDNT_CONNECT, or the host failed moments ago
    R_PROTOCOL = -9,      // CURLE_UNSUPPORTED_PROTOCOL
    R_PARTIAL = -10,      // CURLE_PARTIAL_FILE
    R_WRITE = -11,        // CURLE_WRITE_ERROR, every abort requested by the data handler
    R_SSL_CONNECT = -12,  // CURLE_SSL_CONNECT_ERROR
};

// Posted to the requesting thread's hidden window; wParam is the request serial.
constexpr platform::UINT WM_NET_PROGRESS = platform::WM_USER + 0x1024;  // 0x1424
constexpr platform::UINT WM_NET_FINISH = platform::WM_USER + 0x1025;    // 0x1425

// Certificate-check flags of a client.
constexpr uint32_t CHECK_PEER = 1;
constexpr uint32_t CHECK_HOST = 2;

// The completion record. Owned by the client; valid only during the callback.
struct NetFinishInfo {
    int32_t ret_code = R_OK;
    const char* data = nullptr;        // memory body followed by a NUL; null for a file body or a failure
    uint64_t size = 0;                 // body bytes received (file or memory)
    const char* header = nullptr;      // the last response's header block, without its blank line
    uint64_t headerSize = 0;
    int64_t elapsed = 0;               // milliseconds; a measured 0 is reported as 500
    int32_t speed = 0;                 // average bytes per second
    int32_t responseCode = 0;          // HTTP status of the last response; 0 when none came
    IHttpClient* client = nullptr;
    const wchar_t* filePath = L"";     // the file the body went to; empty for a memory body
    double nameLookupTime = 0;
    double connectTime = 0;
    double preTransferTime = 0;
    double startTransferTime = 0;
    double appConnectTime = 0;
};

// The progress record. total is 0 while the size is unknown.
struct NetProgressInfo {
    int64_t total = 0;
    int64_t now = 0;       // bytes received so far, all segments together
    int32_t speed = 0;     // bytes per second, smoothed
    IHttpClient* client = nullptr;
};

// Bytes handed from the manager to a client. Setting result below size aborts the
// transfer with a write error; CURL_WRITEFUNC_PAUSE holds the chunk until the
// transfer is resumed (curl_easy_pause) and delivers it again then.
struct NetDataInfo {
    const char* data = nullptr;
    uint64_t size = 0;
    int64_t result = 0;
};

} // namespace basic_net
