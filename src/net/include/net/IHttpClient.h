#pragma once
// One reusable HTTP request slot. Set up one request (headers, cookies, body or
// form parts, target file, proxy, certificate checks, parallel segments), start
// it with Request, receive progress and exactly one NET_FINISH on the thread that
// called Request (which must run a message loop). The client is reset before the
// finish callback runs, so the callback may set up and start the next request.
//
// Return codes: 0 success, R_PARAM (-2) bad argument, R_BUSY (-3) while a request
// runs (set-up calls), R_FAIL (-1) when the request could not be queued.

#include "net/INetUserCallback.h"
#include "net/NetTypes.h"

#include <cstdint>

namespace basic_net {

class IHttpClient {
public:
    // A raw POST body (copied). R_PARAM above 1 GiB.
    virtual int SetPostData(const char* data, uint32_t length) = 0;
    // A complete header line, "Name: value".
    virtual int AddHeader(const char* line) = 0;
    // Appends "name=value;" to the cookie string, URL-escaped when escape is set.
    virtual int AddCookie(const char* name, const char* value, bool escape) = 0;
    // Null or empty keeps the body in memory. The file appears (replacing an
    // older one) only when the download completes with a 2xx status.
    virtual int SetSaveFile(const wchar_t* path) = 0;
    virtual int KeepCheckFlags(uint32_t mask) = 0;
    virtual int ClearCheckFlags(uint32_t mask) = 0;
    // timeoutMs -1: no overall time-out (the low-speed rule still applies).
    // R_BUSY while a request runs: that request is left as it is and still
    // calls back; Stop() it first to replace it.
    virtual int Request(const char* url, INetUserCallback* callback, void* userParam, int timeoutMs) = 0;
    // Cancels a running request; its callback is not called.
    virtual void Stop() = 0;
    virtual bool IsRunning() = 0;
    // The memory body of the last finished request; null while running, before any
    // response or when the body went to a file (size is still given).
    virtual const char* GetData(uint64_t* size) = 0;
    virtual const char* GetResponseHeader(uint32_t* size) = 0;
    // HTTP status of the last finished request; R_BUSY while running.
    virtual int GetResponseCode() = 0;
    // Parallel byte ranges for a download (1 = a single transfer).
    virtual int SetSegments(uint32_t count) = 0;
    // "host:port" (or "proxy_as_browser"); overrides the stored proxy settings.
    virtual int SetProxy(const char* proxy, const char* user, const char* password) = 0;
    virtual int AddFormFile(const wchar_t* name, const wchar_t* filePath, const wchar_t* fileName) = 0;
    virtual int AddFormData(const wchar_t* name, const char* data, int length) = 0;

protected:
    ~IHttpClient() = default;
};

} // namespace basic_net
