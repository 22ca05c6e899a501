/*
 * Queues report events, sends them one at a time to a service URL on an event-loop timer, and
 * keeps the queue on disk between runs. Each item is a JSON map with a rid. AddReportData appends
 * it and rewrites the queue file, and each timer tick sends the queue head sealed with the
 * envelope routines. NetCallback then removes an accepted item, or keeps it for another try until
 * its try count reaches kMaxSends. CReport is a process-wide instance that sends nothing until
 * OnCreate obtains an HTTP manager. UnintReport waits for pending answers, saves the queue and
 * releases that manager.
 */
#include "service/Report.h"

#include "diag/Log.h"
#include "net/HttpManager.h"
#include "platform/EventLoop.h"
#include "platform/KnownFolders.h"
#include "service/Envelope.h"
#include "service/FileReplace.h"
#include "service/RequestHeader.h"
#include "service/SeqIDGen.h"
#include "service/ServiceResponse.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

// <unistd.h>, pulled in by the standard headers, defines R_OK as a macro.
#ifdef R_OK
#undef R_OK
#endif

namespace service {

namespace {

// File writes and removals give up after three seconds instead of blocking; the disk copy then
// stays as it was.
constexpr auto kFileLockWait = std::chrono::milliseconds(3000);
// Caps how many messages UnintReport dispatches while waiting for outstanding requests.
constexpr int kMaxDrainMessages = 5000;

// Timer ids handed out by the loop, mapped back to their reporter.
// Never destroyed: reporters may still be torn down during static destruction.
std::map<platform::UINT_PTR, CReport*>& Timers()
{
    static auto* timers = new std::map<platform::UINT_PTR, CReport*>;
    return *timers;
}

std::string TextOf(const jsondata::Data& item, const std::string& path)
{
    std::string text;
    item.GetString(path, &text);
    return text;
}

// Wall-clock time since the system clock's epoch, in 100-nanosecond units.
unsigned long long Now100ns()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
}

} // namespace

// Local time as zero-padded year-month-day hour:minute:second text; ReportEvent keeps the part
// before the space as the report date.
std::string LocalTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

CReport& CReport::Instance()
{
    // Lives until the process ends: its destructor would otherwise run during
    // static destruction, after the event loop it would talk to is gone.
    static CReport* instance = new CReport;
    return *instance;
}

// Routes every network event of this reporter's requests to NetCallback.
CReport::CReport()
{
    m_dispatch.Set([this](basic_net::NetCallbackType type, void* info, void* param) { NetCallback(type, info, param); });
}

CReport::~CReport()
{
    KillTimer();
}

// The rid is the machine id in hex followed by a time stamp that always rises. If two calls land
// on the same 100 ns value, the second one uses the last value plus one.
std::string CReport::MakeRid()
{
    unsigned long long time = Now100ns();
    if (time <= m_lastRidTime)
        time = m_lastRidTime + 1;
    m_lastRidTime = time;
    return CSeqIDGen::Instance().GetIdHex() + std::to_string(time);
}

// The settings are stored first because ReadReportFile decrypts with m_key and m_iv. The timer
// starts whenever the file existed, even if nothing in it was usable; the first tick then finds an
// empty queue and removes the file. Returns false only when no HTTP manager can be obtained.
bool CReport::OnCreate(const std::string& url, const std::string& file, const std::string& key,
                       const std::string& iv)
{
    m_url = url;
    m_file = file;
    m_key = key;
    m_iv = iv;
    const bool bRead = ReadReportFile();
    SVLOG("Report OnCreate bRead:%d url:%s ", bRead ? 1 : 0, url.c_str());
    if (bRead) {
        SVLOG("Report start timer ");
        StartTimer();
    }
    if (m_pNetMgr == nullptr)
        m_pNetMgr = basic_net::GetHttpManager(true);
    return m_pNetMgr != nullptr;
}

bool CReport::IsQueued(const std::string& rid) const
{
    for (const jsondata::Data& queued : m_queue)
        if (TextOf(queued, "rid") == rid)
            return true;
    return false;
}

// Returns false without queuing when the rid is already queued or was already accepted in this
// run. Otherwise it appends the item and rewrites the queue file.
bool CReport::AddReportData(jsondata::Data item)
{
    SVLOG("report AddReportData Queue size = %d.", static_cast<int>(m_queue.size()));
    std::string rid = TextOf(item, "rid");
    if (rid.empty()) {
        // An empty rid would match every other new item; give it its own.
        rid = MakeRid();
        item.Set("rid", rid);
    }
    const bool bHad = IsQueued(rid);
    SVLOG("report AddReportData rid: %s bHad:%d.", rid.c_str(), bHad ? 1 : 0);
    if (bHad)
        return false;
    if (WasAccepted(rid)) {
        SVLOG("report AddReportData rid: %s was accepted already.", rid.c_str());
        return false;
    }
    // The timer runs while something is queued; the first item starts it.
    if (m_queue.empty())
        StartTimer();
    m_queue.push_back(item);
    WriteReportFile();
    return true;
}

void CReport::StartTimer()
{
    KillTimer();
    // The map entry lets the static TimerProc find this reporter, since the callback receives only
    // the timer id.
    m_timerId = platform::SetTimer(nullptr, 0, m_tickMs, &CReport::TimerProc);
    if (m_timerId != 0)
        Timers()[m_timerId] = this;
}

void CReport::KillTimer()
{
    if (m_timerId == 0)
        return;
    platform::KillTimer(nullptr, m_timerId);
    Timers().erase(m_timerId);
    m_timerId = 0;
}

// A tick whose id has no entry, for example after KillTimer, is ignored.
void CReport::TimerProc(platform::HWND, platform::UINT, platform::UINT_PTR id, platform::DWORD)
{
    const auto found = Timers().find(id);
    if (found != Timers().end())
        found->second->OnTimer(id);
}

// Each tick kills the timer and restarts it only while items remain, so each tick starts at most
// one send. The head stays queued while it is in flight. If no answer has come by the next tick,
// the same item is sent again, and NetCallback sorts out the repeated answers by rid.
void CReport::OnTimer(platform::UINT_PTR id)
{
    if (id != m_timerId)
        return;
    KillTimer();
    SVLOG("Report loop list:%d", static_cast<int>(m_queue.size()));
    if (!m_queue.empty()) {
        jsondata::Data head = m_queue.front();
        SVLOG("Report loop strState:%s", TextOf(head, "state").c_str());
        ReportNow(head);
        StartTimer();
        return;
    }
    RemoveReportFile();
}

// The item arrives by value, so nothing set here changes the entry in the queue.
void CReport::ReportNow(jsondata::Data item)
{
    if (m_pNetMgr == nullptr) {
        SVLOG("report ReportNow m_pNetMgr == NULL");
        return;
    }
    std::string rid = TextOf(item, "rid");
    // The state is cleared so the sent text does not carry a state left over from an earlier
    // attempt.
    item.SetNull("state");
    if (!rid.empty()) {
        SVLOG("report ReportNow rid: %s, is from file.", rid.c_str());
    } else {
        SVLOG("report ReportNow rid empty, is now to report.");
        rid = MakeRid();
        item.Set("rid", rid);
    }
    // The send time is refreshed on every attempt, so a retried event carries the time of its
    // latest send.
    item.Set("content/rtime", LocalTimeText());
    const std::string text = item.ToString();
    SVLOG("report ReportNow strData:%s", text.c_str());
    std::string body;
    // On failure the item stays queued and the next tick tries again.
    const int ret = Gzip_Encrypt_AesCbc(text.data(), static_cast<int>(text.size()), &body, m_key, m_iv);
    if (ret != 0) {
        SVLOG("report Gzip_Encrypt_Aes Failed ret = %d", ret);
        return;
    }
    basic_net::IHttpClient* client = m_pNetMgr->CreateClient();
    if (client == nullptr) {
        SVLOG("report ReportNow CreateClient failed");
        return;
    }
    // NetCallback owns this from here: it destroys the client and deletes the param when the
    // request finishes.
    auto* param = new CallbackParam{client, item};
    client->AddHeader("Content-Type: application/json");
    client->SetPostData(body.data(), static_cast<uint32_t>(body.size()));
    // These two headers announce the envelope that the body is sealed in.
    client->AddHeader("Content-Encoding-X: gzip");
    client->AddHeader("Content-Encrypt: AES");
    item.Set("state", std::string("requesting"));
    unsigned int trycount = 0;
    item.GetUInt("trycount", &trycount);
    item.Set("trycount", trycount + 1);
    const int started = client->Request(m_url.c_str(), &m_dispatch, param, kRequestTimeoutMs);
    SVLOG("report Request from url: %s return %d", m_url.c_str(), started);
    // Counts requests still awaiting a finish callback; UnintReport keeps pumping messages while
    // it is above zero.
    ++m_dwTickQuit;
    if (started != 0) {
        // Refused at once (bad address, busy client): no completion will come,
        // so the send ends here as a failed one.
        basic_net::NetFinishInfo refused;
        // Passing the same param lets NetCallback free the client and the param, and undo the
        // count just added, exactly as for a real completion.
        refused.ret_code = static_cast<int32_t>(started);
        NetCallback(basic_net::NET_FINISH, &refused, param);
    }
}

bool CReport::HandleResponse(const basic_net::NetFinishInfo* finish)
{
    if (finish == nullptr) {
        SVLOG("report net response NetCallback  finish == NULL");
        return false;
    }
    // Only a transport result of R_OK together with HTTP 200 goes on to be examined; anything else
    // is a failed send.
    if (finish->ret_code != basic_net::R_OK || finish->responseCode != 200) {
        SVLOG("report net response NetCallback failed finish->ret_code != basic_net::R_OK || "
              "finish->responseCode != 200");
        return false;
    }
    // Marker headers are the configuration query's concern; a report answer
    // is judged by its envelope and code alone.
    std::string json;
    jsondata::Data answer;
    // Sizes of 0x7fffffff and above are refused before the cast to int.
    const int opened = finish->data && finish->size > 0 && finish->size < 0x7fffffff
                           ? Gzip_Decrypt_AesCbc(finish->data, static_cast<int>(finish->size), &json, m_key, m_iv)
                           : -1;
    if (opened != 0 || !answer.Deserialize(json)) {
        SVLOG("report net response NetCallback finish->data Deserialize failed");
        return false;
    }
    int code = -1;
    // A missing code stays -1, so only an explicit code of 0 counts as accepted.
    answer.GetInt("code", &code);
    SVLOG("report net response is %d, %d,%u", finish->ret_code, finish->responseCode,
          static_cast<unsigned>(finish->size));
    if (code != 0) {
        SVLOG("report net response NetCallback nCode != 0");
        return false;
    }
    return true;
}

// Only the finish event is handled. On success the item leaves the queue, its rid is recorded, and
// the listener is told on the first acceptance only. A failure for a rid already accepted is
// dropped. Any other failure keeps the item for another try until its try count reaches kMaxSends,
// then removes it and tells the listener false.
void CReport::NetCallback(basic_net::NetCallbackType type, void* info, void* param)
{
    if (type != basic_net::NET_FINISH)
        return;
    // The count never drops below zero.
    if (m_dwTickQuit > 0)
        --m_dwTickQuit;
    auto* callback = static_cast<CallbackParam*>(param);
    if (callback)
        callback->item.Set("state", std::string("done"));

    const bool bReportOk = HandleResponse(static_cast<const basic_net::NetFinishInfo*>(info));
    if (callback && bReportOk) {
        const std::string rid = TextOf(callback->item, "rid");
        if (!RemoveByRid(rid))
            SVLOG("report net response delete pData");
        // insert reports whether the rid is new, so several successful answers for one rid notify
        // the listener only once.
        const bool bFirstAccept = m_acceptedRids.insert(rid).second;
        if (m_listener && bFirstAccept)
            m_listener(rid, true);
    } else if (callback && WasAccepted(TextOf(callback->item, "rid"))) {
        // A late copy of an event the service has already taken.
        SVLOG("report net response rid:%s failed after it was accepted, dropped",
              TextOf(callback->item, "rid").c_str());
    } else if (callback) {
        SVLOG("report net response bReportOk:%d", 0);
        unsigned int trycount = 0;
        callback->item.GetUInt("trycount", &trycount);
        const std::string rid = TextOf(callback->item, "rid");
        SVLOG("report net response szRid:%s trycount:%d", rid.c_str(), static_cast<int>(trycount));
        if (trycount >= kMaxSends) {
            SVLOG("report net response remove rid:%s", rid.c_str());
            RemoveByRid(rid);
            if (m_listener)
                m_listener(rid, false);
        } else {
            AddReportData(callback->item);
            // Keeps the raised try count on disk, so restarts do not reset it.
            WriteReportFile();
        }
    }

    if (callback == nullptr) {
        SVLOG("OnCleanReport pCallbackParam == NULL");
        return;
    }
    // The client is destroyed through the manager before the param that holds it is freed.
    if (m_pNetMgr)
        m_pNetMgr->DestroyClient(dynamic_cast<basic_net::INetClient*>(callback->client));
    delete callback;
    // With the queue empty the timer stops; the next AddReportData starts it again.
    if (m_queue.empty())
        KillTimer();
    SVLOG("OnCleanReport Complete");
}

// Removes the first item with this rid and rewrites the file. Returns false when no item matches,
// as happens on a second answer for an item already removed.
bool CReport::RemoveByRid(const std::string& rid)
{
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (TextOf(*it, "rid") == rid) {
            m_queue.erase(it);
            WriteReportFile();
            return true;
        }
    }
    return false;
}

// Returns true whenever the file exists, even if it cannot be opened or parsed; a failed open
// leaves the text empty, which then fails to parse. Items already queued keep their place, and
// file entries whose rid is already queued are skipped.
bool CReport::ReadReportFile()
{
    SVLOG("ReadReportFile report file %s", m_file.c_str());
    if (m_file.empty() || !FileExists(m_file)) {
        SVLOG("ReadReportFile report file not exsted");
        return false;
    }
    std::ifstream in(m_file, std::ios::binary);
    const std::string sealed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SVLOG("ReadReportFile LoadFile file %s length:%d", m_file.c_str(), static_cast<int>(sealed.size()));
    std::string text;
    Gzip_Decrypt_AesCbc(sealed.data(), static_cast<int>(sealed.size()), &text, m_key, m_iv);
    SVLOG("ReadReportFile report file strDataW:%s", text.c_str());
    jsondata::Data list;
    if (!list.Deserialize(text) || list.GetType() != jsondata::TYPE_LIST) {
        SVLOG("ReadReportFile parse json failed");
        return true;
    }
    for (size_t i = 0; i < list.Size(); ++i) {
        const jsondata::Data item = list.GetAt(i);
        const std::string rid = TextOf(item, "rid");
        // Only map entries are taken, and an entry without a rid is queued as it is.
        if (item.GetType() == jsondata::TYPE_MAP && (rid.empty() || !IsQueued(rid)))
            m_queue.push_back(item);
    }
    SVLOG("ReadReportFile report list:%d", static_cast<int>(list.Size()));
    return true;
}

void CReport::WriteReportFile()
{
    // The timed lock serialises writes and removals of the queue file; on timeout the write is
    // skipped.
    std::unique_lock<std::timed_mutex> lock(m_fileLock, kFileLockWait);
    if (!lock.owns_lock())
        return;
    SVLOG("WriteReportFile ReportList nSize:%d", static_cast<int>(m_queue.size()));
    if (m_file.empty())
        return;
    // An empty queue deletes the file instead of writing an empty list, so the next run's OnCreate
    // finds no file.
    if (m_queue.empty()) {
        RemoveFile(m_file);
        return;
    }
    jsondata::Data list;
    for (const jsondata::Data& item : m_queue)
        list.Append(item);
    const std::string text = list.ToString();
    std::string sealed;
    // The file is sealed the same way as a network body, so ReadReportFile opens it with the same
    // key and IV.
    if (Gzip_Encrypt_AesCbc(text.data(), static_cast<int>(text.size()), &sealed, m_key, m_iv) != 0)
        return;
    if (ReplaceFileAtomically(m_file, sealed))
        SVLOG("WriteReportFile OK");
    else
        SVLOG("WriteReportFile can not write %s", m_file.c_str());
}

// Deletes the file only if the queue is still empty once the lock is held.
void CReport::RemoveReportFile()
{
    std::unique_lock<std::timed_mutex> lock(m_fileLock, kFileLockWait);
    if (!lock.owns_lock())
        return;
    SVLOG("RemoveReportFile nSize:%d", static_cast<int>(m_queue.size()));
    if (m_queue.empty()) {
        RemoveFile(m_file);
        SVLOG("RemoveReportFile %s Complete", m_file.c_str());
    }
}

// Pumps messages so pending requests can finish. It stops when none are outstanding, after 5000
// dispatched messages, or as soon as no message is waiting. Then it stops the timer, saves
// whatever is still queued and releases the HTTP manager.
void CReport::UnintReport()
{
    SVLOG("Report UnintReport Wait m_dwTickQuit:%d", static_cast<int>(m_dwTickQuit));
    int dwCount = 0;
    platform::MSG msg;
    while (m_dwTickQuit > 0 && dwCount < kMaxDrainMessages &&
           platform::PeekMessage(&msg, nullptr, 0, 0, platform::PM_REMOVE)) {
        if (msg.message == platform::WM_QUIT) {
            platform::PostQuitMessage(static_cast<int>(msg.wParam)); // keep it for the outer loop
            break;
        }
        platform::DispatchMessage(&msg);
        ++dwCount;
    }
    SVLOG("Report UnintReport m_dwTickQuit:%d,dwCount:%d", static_cast<int>(m_dwTickQuit), dwCount);
    KillTimer();
    WriteReportFile();
    if (m_pNetMgr) {
        basic_net::ReleaseHttpManager(m_pNetMgr);
        m_pNetMgr = nullptr;
    }
    SVLOG("Report UnintReport OK");
}

// Runs the message loop and checks every 50 ms. A quit message is posted once the queue is empty
// with nothing outstanding, or once limitMs has passed. The deadline is static because the
// capture-less timer callback cannot reach a local.
void SendQueuedReports(uint64_t limitMs)
{
    static uint64_t s_deadline;
    s_deadline = platform::GetTickCount64() + limitMs;
    const auto poll = platform::SetTimer(nullptr, 0, 50, [](platform::HWND, platform::UINT, platform::UINT_PTR,
                                                            platform::DWORD) {
        const CReport& report = CReport::Instance();
        if ((report.QueueSize() == 0 && report.Outstanding() == 0) || platform::GetTickCount64() > s_deadline)
            platform::PostQuitMessage(0);
    });
    platform::RunMessageLoop();
    platform::KillTimer(nullptr, poll);
}

// The queue file is named after the temp folder. With no temp folder the path is empty, and the
// queue lives in memory only. An empty url selects the service's report endpoint.
bool InitReport(const std::string& url)
{
    const std::string temp = platform::TempDir();
    std::error_code ec;
    std::filesystem::create_directories(temp + "seravon", ec);
    const std::string file = temp.empty() ? std::string() : temp + "seravon.rt0000";
    const std::string strUrl = url.empty() ? ServiceUrl("/v1/report") : url;
    SVLOG("InitReport strUrlInit:%s", strUrl.c_str());
    return CReport::Instance().OnCreate(strUrl, file, kEnvelopeKey, kEnvelopeIv);
}

// Builds one event from the common header, the command id and result under content, the local date
// as rdate, and a fresh rid. The rid is handed back through ridOut before queuing, and the
// function returns AddReportData's result.
bool ReportEvent(int cmdid, const jsondata::Data& result, const std::wstring& version, const std::wstring& supply,
                 const std::wstring& coverSupply, std::string* ridOut)
{
    CReport& report = CReport::Instance();
    jsondata::Data header;
    GetHeader(&header, version, supply, coverSupply);
    jsondata::Data item;
    item.Set("header", header);
    item.Set("content/cmdid", cmdid);
    item.Set("content/result", result);
    const std::string now = LocalTimeText();
    // Keeps the text before the first space, which is the date part of LocalTimeText.
    item.Set("rdate", now.substr(0, now.find(' ')));
    const std::string rid = report.MakeRid();
    item.Set("rid", rid);
    if (ridOut)
        *ridOut = rid;
    return report.AddReportData(item);
}

void UnintReport()
{
    CReport::Instance().UnintReport();
}

} // namespace service
