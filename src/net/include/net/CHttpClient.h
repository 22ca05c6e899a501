#pragma once
// The HTTP client behind IHttpClient (see there for the caller's contract).
//
// Threads: set-up calls and Request run on the caller's thread while the client
// is idle; from the start task to the finish message everything runs on the
// manager's worker (OnEvent and the tasks it schedules); the results are posted
// to a hidden window of the requesting thread (WM_NET_PROGRESS, WM_NET_FINISH
// with the request serial) and handed to the user callback there. Stop
// synchronises with the worker through SendTask.
//
// Downloads with SetSegments(n > 1): at the main transfer's first bytes, a 200
// response of known, unencoded length above n * 500 bytes is split (CSegmentMan);
// n - 1 ranged transfers start beside the main one. A ranged transfer must be
// answered with 206 for its own range, otherwise only it ends ("server does not
// support Range") and the main transfer carries on alone. The request completes
// when the counted bytes reach the size, or when the main transfer ends.
// The main transfer pauses once it holds its own range while the ranged ones are
// sound, so the rest of the body does not travel twice; a ranged transfer that
// ends short resumes it, and the main transfer then carries the rest itself.
//
// Downloads to a file continue where an earlier attempt stopped. While a 200
// response of known, unencoded length with an ETag or Last-Modified runs, the
// client keeps "<target>.part.state" (CDownloadState) beside the part file; a
// failed or stopped download keeps both. The next request for the same URL
// fetches only the missing ranges, each with Range and If-Range. Anything but a
// 206 for the asked range of a file of the recorded size (the file changed, the
// server forgot ranges) deletes the part file and the state and starts over
// once from byte 0. A resumed download that completes reports status 200, its
// size the whole file; progress counts the earlier bytes, speed does not.

#include "net/CDownloadState.h"
#include "net/CSaveFile.h"
#include "net/CSegmentMan.h"
#include "net/CTransferMeter.h"
#include "net/IHttpClient.h"
#include "net/INetClient.h"
#include "net/INetMgrCallback.h"
#include "net/NetTypes.h"
#include "platform/WinTypes.h"

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace basic_net {

class CNetManager;

class CHttpClient : public IHttpClient, public INetClient, public INetMgrCallback {
public:
    static constexpr uint32_t kMaxPostBody = 0x40000000;
    static constexpr uint64_t kMaxMemoryBody = 2147483648ull;  // including the closing NUL
    static constexpr long kLowSpeedLimit = 1;                  // bytes per second ...
    static constexpr long kLowSpeedTimeS = 30;                 // ... for this long ends with R_TIMEOUT
    static constexpr long kReceiveBufferSize = 2 * 1024 * 1024;
    // A resumable download without an overall time limit that stalls continues
    // from its bytes this many times before it ends with R_TIMEOUT.
    static constexpr int kMaxStallRestarts = 3;

    explicit CHttpClient(CNetManager* manager);
    ~CHttpClient() override;

    int SetPostData(const char* data, uint32_t length) override;
    int AddHeader(const char* line) override;
    int AddCookie(const char* name, const char* value, bool escape) override;
    int SetSaveFile(const wchar_t* path) override;
    int KeepCheckFlags(uint32_t mask) override;
    int ClearCheckFlags(uint32_t mask) override;
    int Request(const char* url, INetUserCallback* callback, void* userParam, int timeoutMs) override;
    void Stop() override;
    bool IsRunning() override;
    const char* GetData(uint64_t* size) override;
    const char* GetResponseHeader(uint32_t* size) override;
    int GetResponseCode() override;
    int SetSegments(uint32_t count) override;
    int SetProxy(const char* proxy, const char* user, const char* password) override;
    int AddFormFile(const wchar_t* name, const wchar_t* filePath, const wchar_t* fileName) override;
    int AddFormData(const wchar_t* name, const char* data, int length) override;

    // Worker thread: events of the easy handles; param is the segment index.
    int OnEvent(int type, void* info, void* param) override;

    uint32_t CheckFlags() const { return m_checkFlags; }

    // The last response's header block out of every block received (redirects,
    // interim responses): the text after the last blank line, without its own.
    static std::string LastHeaderBlock(const std::string& headers);

private:
    struct FormFile {
        std::string name;
        std::string path;
        std::string fileName;
    };
    struct FormData {
        std::string name;
        std::string data;
    };
    // What the hidden window's procedure reaches the client through. The client
    // cuts the link when it dies, so a message still queued for a window that
    // could not be destroyed (another thread owns it) finds no client.
    struct WindowLink {
        std::recursive_mutex lock;
        CHttpClient* client = nullptr;
    };
    struct SegmentState {
        CURL* easy = nullptr;
        int64_t rangeStart = -1;  // start of the Content-Range answered, -1 when none
        int64_t rangeTotal = -1;  // the file size the Content-Range gave, -1 when none
        bool ended = false;
    };

    // Caller's thread.
    void EnsureWindow();
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam);
    void DeliverProgress();
    void DeliverFinish();
    void Reset();
    void ApplyProxy(CURL* easy);
    void ApplyBody(CURL* easy);

    // Worker thread.
    void StartTask(uint32_t serial);
    void OnData(size_t index, NetDataInfo* info);
    void OnHeader(size_t index, NetDataInfo* info);
    void OnProgress(size_t index, const NetProgressInfo* info);
    void OnFinish(size_t index, const NetFinishInfo* info);
    void PlanSegments();
    void StartSegments();
    void LetMainCarryOn();
    void PrepareResume();
    void StartResumedSegments();
    void AddSegmentTransfers();
    void StartOver();
    void ContinueAfterStall();
    void ResetTransfer();
    bool CanKeepState();
    int64_t KnownTotal();
    void SaveState();
    void FinishResumed(int retCode);
    std::string StatePath() const;
    bool SegmentAccepted(size_t index);
    bool StoreInMemory(int64_t offset, const char* data, size_t length);
    void CompleteRecord(NetFinishInfo& record);
    void FailRecord(NetFinishInfo& record);

    CNetManager* m_pNetMgr;
    std::vector<SegmentState> m_handles;  // entry 0: the main transfer
    uint32_t m_nSegments = 1;
    std::atomic<int> m_nRunning{0};
    curl_slist* m_headers = nullptr;
    CSaveFile m_saveFile;
    std::wstring m_savePathW;
    INetUserCallback* m_callback = nullptr;
    void* m_userParam = nullptr;
    std::string m_postBody;
    bool m_bPost = false;
    std::vector<char> m_body;       // worker: memory body of the running request
    std::string m_headerText;       // worker: every header block of the main transfer
    bool m_bEncodedBody = false;    // worker: the current response has a Content-Encoding
    CSegmentMan m_segments;
    int64_t m_expected = -2;        // -2: not asked yet; -1: unknown
    int64_t m_curlTotal = 0;
    bool m_bCompletionScheduled = false;
    bool m_bMainPaused = false;     // worker: main transfer holds its range and waits
    bool m_bMainMustCarry = false;  // worker: a ranged transfer ended short
    bool m_bFinishing = false;      // worker: the main transfer's finish is under way
    bool m_bResumed = false;        // worker: this download continues an earlier one
    bool m_bStartOver = false;      // worker: a resumed range was refused, start from zero
    bool m_bStartedOver = false;    // worker: started over once already
    bool m_bMainEnded = false;      // worker: resumed main range done, others still run
    int64_t m_resumedBytes = 0;     // worker: bytes the earlier attempts left
    int64_t m_stateSavedCounted = 0;  // worker: counted bytes when the state was last written
    int m_stallRestarts = 0;        // worker: stalls continued from so far
    int m_timeoutMs = -1;           // the caller's overall limit, -1 none
    CDownloadState m_state;         // worker: URL, size and validators of this download
    curl_slist* m_resumeHeaders = nullptr;
    CTransferMeter m_meter;
    std::string m_cookies;
    uint32_t m_checkFlags;
    bool m_bHostFailed = false;
    std::string m_url;
    std::string m_proxy;
    std::string m_proxyUser;
    std::string m_proxyPassword;
    std::vector<FormFile> m_formFiles;
    std::vector<FormData> m_formData;
    curl_mime* m_mime = nullptr;
    platform::HWND m_hWnd = nullptr;
    std::shared_ptr<WindowLink> m_windowLink;
    platform::DWORD m_windowThread = 0;
    NetFinishInfo m_finish;
    std::mutex m_progressLock;      // guards m_progress between worker and caller
    NetProgressInfo m_progress;
    std::atomic<uint32_t> m_serial{0};
    uint32_t m_workerSerial = 0;

    // The last delivered result, kept until the next one is delivered.
    std::vector<char> m_lastBody;
    bool m_bLastInMemory = false;
    uint64_t m_lastSize = 0;
    std::string m_lastHeader;
    int m_lastResponseCode = 0;
    std::wstring m_lastFilePath;
};

} // namespace basic_net
