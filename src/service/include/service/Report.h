#pragma once
// The event reporter: events go into a queue that is also kept, sealed in the
// envelope, in <temp>/seravon.rt0000; a 5-second thread timer sends the head
// of the queue, one item per tick, to the report endpoint. An accepted item
// (HTTP 200, envelope, "code" 0) leaves the queue for good, even when a later
// copy of it fails; a failed one stays until it has been sent three times.
// Items left at exit are sent by the next run.
//
// Everything runs on the thread that created the reporter (timer and
// completions come through its message loop).
//
// Item keys: "header" (GetHeader), "content" {"cmdid", "result", "rtime"},
// "rdate", "rid" (machine id + 100-ns time, given when the item is created so
// that two new events never look alike), "state", "trycount".

#include "net/CNetCallbackDispatch.h"
#include "net/CNetManager.h"
#include "platform/WinTypes.h"
#include "support/jsondata/Data.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <set>
#include <string>

namespace service {

class CReport {
public:
    static constexpr platform::UINT kTickMs = 5000;
    static constexpr int kMaxSends = 3;
    static constexpr int kRequestTimeoutMs = 60000;

    // The process-wide reporter.
    static CReport& Instance();

    CReport();
    ~CReport();
    CReport(const CReport&) = delete;
    CReport& operator=(const CReport&) = delete;

    // Stores the values, reads the queue file (starting the timer when the file
    // existed) and obtains the shared net manager. True when a manager was obtained.
    bool OnCreate(const std::string& url, const std::string& file, const std::string& key, const std::string& iv);
    // Queues item unless an item with its rid is queued or was accepted by the
    // service in this run; writes the file.
    bool AddReportData(jsondata::Data item);
    // The timer procedure's work for this reporter's timer.
    void OnTimer(platform::UINT_PTR id);
    // Shutdown: handles responses already waiting, writes the file, releases the manager.
    void UnintReport();

    // A new report id: the machine identifier and the 100-ns time, unique per process.
    std::string MakeRid();

    // For callers that wait for the queue (svtool) and for tests.
    size_t QueueSize() const { return m_queue.size(); }
    unsigned Outstanding() const { return m_dwTickQuit; }
    bool TimerRunning() const { return m_timerId != 0; }
    // The running tick timer's id (0 when none), so tests can tick by hand.
    platform::UINT_PTR TimerId() const { return m_timerId; }
    const std::string& FilePath() const { return m_file; }
    // Shortens the tick (tests); the program keeps kTickMs.
    void SetTickInterval(platform::UINT ms) { m_tickMs = ms; }
    // Told when an item leaves the queue: accepted, or dropped after its last send.
    using OutcomeListener = std::function<void(const std::string& rid, bool accepted)>;
    void SetOutcomeListener(OutcomeListener listener) { m_listener = std::move(listener); }

private:
    struct CallbackParam {
        basic_net::IHttpClient* client = nullptr;
        jsondata::Data item;
    };

    void ReportNow(jsondata::Data item);
    void NetCallback(basic_net::NetCallbackType type, void* info, void* param);
    bool HandleResponse(const basic_net::NetFinishInfo* finish);
    bool ReadReportFile();
    void WriteReportFile();
    void RemoveReportFile();
    bool RemoveByRid(const std::string& rid);
    bool IsQueued(const std::string& rid) const;
    bool WasAccepted(const std::string& rid) const { return m_acceptedRids.count(rid) != 0; }
    void StartTimer();
    void KillTimer();
    static void TimerProc(platform::HWND, platform::UINT, platform::UINT_PTR id, platform::DWORD);

    std::string m_key;
    std::string m_iv;
    std::string m_url;
    std::string m_file;
    std::list<jsondata::Data> m_queue;
    std::timed_mutex m_fileLock;
    unsigned m_dwTickQuit = 0;
    basic_net::CNetManager* m_pNetMgr = nullptr;
    basic_net::CNetCallbackDispatch m_dispatch;
    platform::UINT_PTR m_timerId = 0;
    platform::UINT m_tickMs = kTickMs;
    unsigned long long m_lastRidTime = 0;
    OutcomeListener m_listener;
    // Rids the service accepted in this run. The tick sends a head that is still
    // in flight once more; when such a late copy fails after the first was
    // accepted, the event must not come back into the queue.
    std::set<std::string> m_acceptedRids;
};

// Computes the report file path (<temp>/seravon.rt0000) and the URL (the given
// one, else the service's /v1/report) and creates the singleton's state.
bool InitReport(const std::string& url);
// Builds an item for cmdid with its result map and queues it; ridOut receives its rid.
bool ReportEvent(int cmdid, const jsondata::Data& result, const std::wstring& version = L"",
                 const std::wstring& supply = L"", const std::wstring& coverSupply = L"",
                 std::string* ridOut = nullptr);
// Shuts the singleton down.
void UnintReport();
// Runs this thread's message loop until the singleton has nothing queued and
// nothing in flight, or limitMs has passed (before a program ends).
void SendQueuedReports(uint64_t limitMs);

// "%04d-%02d-%02d %02d:%02d:%02d" of the local time now.
std::string LocalTimeText();

} // namespace service
