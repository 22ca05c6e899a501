/*
 * Runs one HTTP or HTTPS request at a time through libcurl and hands the result back to the thread
 * that asked for it. Set-up calls are taken only while idle. Request configures the main easy
 * handle and posts StartTask to the CNetManager worker, whose events reach OnEvent tagged with a
 * segment index; 0 is the main transfer. Body bytes go to memory or to a CSaveFile at offsets from
 * CSegmentMan, and with a known length further handles fetch ranges in parallel. A CDownloadState
 * saved beside the part file lets a later request continue with Range and If-Range. Progress and
 * finish messages carry the request serial to a hidden window, where DeliverFinish keeps the
 * result, resets and calls the user.
 */
#include "net/CHttpClient.h"

#include "diag/Log.h"
#include "net/CFailedHostList.h"
#include "net/CNetConfig.h"
#include "net/CNetManager.h"
#include "net/CProxySettings.h"
#include "platform/EventLoop.h"
#include "support/SysUtils.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace basic_net {

static int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

static std::string Utf8(const wchar_t* text)
{
    return text ? util::WideToMultiByte(text, util::CP_UTF8) : std::string();
}

// The param given to AddHandle is the segment index packed into the pointer. 0 is the main
// transfer, and 1 and up are ranged copies.
static size_t SegmentIndex(void* param)
{
    return static_cast<size_t>(reinterpret_cast<intptr_t>(param));
}

// Handle 0 lives as long as the client, while segment handles come and go behind it. A range start
// and total of -1 mean no Content-Range has been seen yet.
CHttpClient::CHttpClient(CNetManager* manager)
    : m_pNetMgr(manager), m_checkFlags(CNetConfig::Current().DefaultCheckFlags())
{
    m_handles.push_back({curl_easy_init(), -1, -1, false});
    m_body.reserve(1024);
}

CHttpClient::~CHttpClient()
{
    // Stop comes first so the worker drops the transfer. Then the window link loses its client, so
    // a message already queued reaches a null client rather than this object.
    Stop();
    if (m_windowLink) {
        std::lock_guard<std::recursive_mutex> guard(m_windowLink->lock);
        m_windowLink->client = nullptr;
    }
    if (m_hWnd)
        platform::DestroyWindow(m_hWnd);
    Reset();
    curl_easy_cleanup(m_handles[0].easy);
}

// ---- set-up (caller's thread, idle client) ------------------------------------

int CHttpClient::SetPostData(const char* data, uint32_t length)
{
    if (IsRunning())
        return R_BUSY;
    // A null pointer is allowed only with length 0. The bytes are copied, and a plain POST body
    // takes precedence over form parts in ApplyBody.
    if (length > kMaxPostBody || (!data && length > 0))
        return R_PARAM;
    m_postBody.assign(data ? data : "", length);
    m_bPost = true;
    return R_OK;
}

int CHttpClient::AddHeader(const char* line)
{
    if (IsRunning())
        return R_BUSY;
    if (!line)
        return R_PARAM;
    // Lines pile up in one list until Reset frees it, so they apply to every request until then.
    m_headers = curl_slist_append(m_headers, line);
    return R_OK;
}

int CHttpClient::AddCookie(const char* name, const char* value, bool escape)
{
    if (!name || !value)
        return R_PARAM;
    if (IsRunning())
        return R_BUSY;
    auto part = [&](const char* text) {
        if (!escape)
            return std::string(text);
        // Length 0 makes curl_easy_escape measure the text itself. Example: name "a b" and value
        // "x" give "a%20b=x;".
        char* escaped = curl_easy_escape(m_handles[0].easy, text, 0);
        std::string result = escaped ? escaped : "";
        curl_free(escaped);
        return result;
    };
    m_cookies += part(name) + "=" + part(value) + ";";
    return R_OK;
}

int CHttpClient::SetSaveFile(const wchar_t* path)
{
    if (IsRunning())
        return R_BUSY;
    // The wide path is kept for the finish record; the file is reached through the narrow form in
    // the ANSI code page.
    m_savePathW = path ? path : L"";
    m_saveFile.SetTarget(util::WideToMultiByte(m_savePathW, util::CP_ACP));
    return R_OK;
}

int CHttpClient::KeepCheckFlags(uint32_t mask)
{
    if (IsRunning())
        return R_BUSY;
    // Only the bits in mask survive. Example: flags CHECK_PEER|CHECK_HOST with mask CHECK_PEER
    // leave CHECK_PEER. Reset restores the configured defaults.
    m_checkFlags &= mask;
    return R_OK;
}

int CHttpClient::ClearCheckFlags(uint32_t mask)
{
    if (IsRunning())
        return R_BUSY;
    m_checkFlags &= ~mask;
    return R_OK;
}

int CHttpClient::SetSegments(uint32_t count)
{
    if (IsRunning())
        return R_BUSY;
    // 0 is taken as 1, and 1 means a single transfer with no split.
    m_nSegments = std::max<uint32_t>(count, 1);
    return R_OK;
}

int CHttpClient::SetProxy(const char* proxy, const char* user, const char* password)
{
    if (IsRunning())
        return R_BUSY;
    m_proxy = proxy ? proxy : "";
    m_proxyUser = user ? user : "";
    m_proxyPassword = password ? password : "";
    return R_OK;
}

int CHttpClient::AddFormFile(const wchar_t* name, const wchar_t* filePath, const wchar_t* fileName)
{
    if (!name || !filePath)
        return R_PARAM;
    if (IsRunning())
        return R_BUSY;
    std::wstring path = filePath;
    // Without a file name, the last path part is shown. A path with no slash or backslash gives
    // npos + 1 = 0, which is the whole path.
    std::wstring shownName = fileName ? std::wstring(fileName) : path.substr(path.find_last_of(L"\\/") + 1);
    m_formFiles.push_back({Utf8(name), util::WideToMultiByte(path, util::CP_ACP), Utf8(shownName.c_str())});
    // Form parts cancel a plain body set earlier. A later SetPostData still wins, since ApplyBody
    // checks m_bPost first.
    m_postBody.clear();
    m_bPost = false;
    return R_OK;
}

int CHttpClient::AddFormData(const wchar_t* name, const char* data, int length)
{
    if (!name)
        return R_PARAM;
    if (IsRunning())
        return R_BUSY;
    std::string bytes;
    if (data)
        bytes.assign(data, length < 0 ? std::strlen(data) : static_cast<size_t>(length));
    m_formData.push_back({Utf8(name), std::move(bytes)});
    m_postBody.clear();
    m_bPost = false;
    return R_OK;
}

// ---- request --------------------------------------------------------------------

void CHttpClient::ApplyProxy(CURL* easy)
{
    // Settings stored under the configured registry path are used only when no proxy was set for
    // this request.
    if (m_proxy.empty()) {
        if (auto stored = CProxySettings::Load(CNetConfig::Current().regPath)) {
            m_proxy = stored->server;
            m_proxyUser = stored->user;
            m_proxyPassword = stored->password;
        }
    }
    std::string proxy = m_proxy == CProxySettings::kAsBrowser ? CProxySettings::SystemProxyFor(m_url) : m_proxy;
    // Without a proxy of our own the transfer goes direct: the desktop's proxy
    // variables apply only through "proxy_as_browser".
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    // Credentials go along only when there is a proxy and a user name.
    if (!proxy.empty() && !m_proxyUser.empty()) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, m_proxyUser.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, m_proxyPassword.c_str());
    }
}

void CHttpClient::ApplyBody(CURL* easy)
{
    if (m_bPost) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_postBody.size()));
        // libcurl does not copy POSTFIELDS, so m_postBody must stay as it is until the transfer
        // ends. The R_BUSY checks in the setters keep it that way.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_postBody.data());
        return;
    }
    if (m_formFiles.empty() && m_formData.empty())
        return;
    // The mime tree is freed in Reset, after the transfer that uses it.
    m_mime = curl_mime_init(easy);
    for (const FormFile& file : m_formFiles) {
        curl_mimepart* part = curl_mime_addpart(m_mime);
        curl_mime_name(part, file.name.c_str());
        curl_mime_filedata(part, file.path.c_str());
        curl_mime_filename(part, file.fileName.c_str());
    }
    for (const FormData& data : m_formData) {
        curl_mimepart* part = curl_mime_addpart(m_mime);
        curl_mime_name(part, data.name.c_str());
        curl_mime_data(part, data.data.data(), data.data.size());
    }
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, m_mime);
}

int CHttpClient::Request(const char* url, INetUserCallback* callback, void* userParam, int timeoutMs)
{
    SVLOG("http request:%s", url ? url : "");
    if (!url || !callback) {
        SVLOG("param error");
        Stop();
        return R_PARAM;
    }
    if (IsRunning()) {
        // A refusal changes nothing: the running request goes on and still calls
        // back. (Ending it here as well would lose its completion while telling
        // the caller only that the new request was refused.)
        SVLOG("last task is running, return busy");
        return R_BUSY;
    }
    // Results are posted to a window on the calling thread, so that window must exist before the
    // worker can post.
    EnsureWindow();
    // Each request gets a new serial. Posted messages carry it, and WindowProc drops any that no
    // longer match.
    uint32_t serial = ++m_serial;

    m_url = url;
    m_callback = callback;
    m_userParam = userParam;
    m_body.clear();
    m_headerText.clear();
    m_bEncodedBody = false;
    m_segments.Reset();
    // -2 means PlanSegments has not looked yet. It then stores the Content-Length, which is -1
    // when unknown.
    m_expected = -2;
    m_curlTotal = 0;
    m_bCompletionScheduled = false;
    m_bMainPaused = false;
    m_bMainMustCarry = false;
    m_bFinishing = false;
    m_bResumed = false;
    m_bStartOver = false;
    m_bStartedOver = false;
    m_bMainEnded = false;
    m_resumedBytes = 0;
    m_stateSavedCounted = 0;
    m_stallRestarts = 0;
    m_timeoutMs = timeoutMs;
    m_state = CDownloadState{};
    m_state.url = m_url;
    m_finish = NetFinishInfo{};
    {
        std::lock_guard<std::mutex> guard(m_progressLock);
        m_progress = NetProgressInfo{};
    }
    m_meter.Start(NowMs());
    // From here IsRunning is true, and set-up calls answer R_BUSY until Reset.
    m_nRunning = 1;

    CURL* easy = m_handles[0].easy;
    ApplyProxy(easy);
    // A POST redirected by 301 or 302 stays a POST rather than turning into a GET.
    curl_easy_setopt(easy, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_301 | CURL_REDIR_POST_302));
    // An empty string offers every encoding libcurl can decode, so the body arrives decoded. That
    // is why OnHeader tracks Content-Encoding.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 30L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, (m_checkFlags & CHECK_PEER) ? 1L : 0L);
    // 2 is the libcurl value that checks the name in the certificate; 0 turns both checks off.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, (m_checkFlags & CHECK_HOST) ? 2L : 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    // -1 means no overall limit. The connect limit is in whole seconds rounded up: 2500 ms gives 3
    // s, and 500 ms gives 1 s.
    if (timeoutMs != -1) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeoutMs / 1000 + 1));
    }
    if (m_headers)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_headers);
    ApplyBody(easy);
    // A transfer slower than kLowSpeedLimit bytes per second for kLowSpeedTimeS seconds is ended
    // as timed out. OnFinish may continue such a stall from the bytes already there.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kLowSpeedTimeS);
    if (!m_cookies.empty()) {
        curl_easy_setopt(easy, CURLOPT_COOKIE, m_cookies.c_str());
        m_cookies.clear();  // curl keeps its own copy; cookies apply to one request
    }

    // The rest runs on the worker. A failed post leaves nothing running, so Stop only resets.
    if (m_pNetMgr->PostTask([this, serial] { StartTask(serial); return 0; }) != R_OK) {
        Stop();
        return R_FAIL;
    }
    return R_OK;
}

// Ends a running request on the worker with R_CANCELED, and resets the set-up in every case, so
// the next request starts from defaults.
void CHttpClient::Stop()
{
    if (IsRunning()) {
        m_pNetMgr->SendTask([this] {
            // On the worker: a restart it has queued sees the new serial and does nothing.
            ++m_serial;  // whatever the stopped request already posted is stale now
            return m_pNetMgr->RemoveHandle(m_handles[0].easy, R_CANCELED);
        });
    }
    Reset();
}

bool CHttpClient::IsRunning()
{
    return m_nRunning.load() > 0;
}

// Valid only once idle. It returns the memory body of the last request, NUL-terminated after
// m_lastSize bytes, or null if the body went to a file or failed. The pointer lasts until the next
// finish replaces m_lastBody.
const char* CHttpClient::GetData(uint64_t* size)
{
    if (IsRunning()) {
        if (size)
            *size = 0;
        return nullptr;
    }
    if (size)
        *size = m_lastSize;
    return m_bLastInMemory ? m_lastBody.data() : nullptr;
}

const char* CHttpClient::GetResponseHeader(uint32_t* size)
{
    // Only the header block of the final response is kept, and only after a successful request.
    if (IsRunning() || m_lastHeader.empty()) {
        if (size)
            *size = 0;
        return nullptr;
    }
    if (size)
        *size = static_cast<uint32_t>(m_lastHeader.size());
    return m_lastHeader.c_str();
}

int CHttpClient::GetResponseCode()
{
    return IsRunning() ? R_BUSY : m_lastResponseCode;
}

// Frees every segment handle and returns handle 0 and all set-up to defaults. The m_last results
// and the serial stay.
void CHttpClient::Reset()
{
    for (size_t i = 1; i < m_handles.size(); ++i)
        curl_easy_cleanup(m_handles[i].easy);
    m_handles.resize(1);
    m_handles[0].rangeStart = -1;
    m_handles[0].rangeTotal = -1;
    m_handles[0].ended = false;
    m_nSegments = 1;
    m_nRunning = 0;
    // curl_easy_reset drops all options, so Request sets each one again.
    curl_easy_reset(m_handles[0].easy);
    curl_slist_free_all(m_headers);
    m_headers = nullptr;
    curl_slist_free_all(m_resumeHeaders);
    m_resumeHeaders = nullptr;
    m_saveFile.Clear();
    m_savePathW.clear();
    m_callback = nullptr;
    m_userParam = nullptr;
    m_postBody.clear();
    m_postBody.shrink_to_fit();
    m_bPost = false;
    m_cookies.clear();
    m_proxy.clear();
    m_proxyUser.clear();
    m_proxyPassword.clear();
    m_formFiles.clear();
    m_formData.clear();
    curl_mime_free(m_mime);
    m_mime = nullptr;
    m_checkFlags = CNetConfig::Current().DefaultCheckFlags();
    m_segments.Reset();
}

// ---- delivery to the requesting thread --------------------------------------------

void CHttpClient::EnsureWindow()
{
    platform::DWORD thread = platform::GetCurrentThreadId();
    if (m_hWnd && m_windowThread == thread)
        return;
    if (m_hWnd) {
        std::lock_guard<std::recursive_mutex> guard(m_windowLink->lock);
        m_windowLink->client = nullptr;
        platform::DestroyWindow(m_hWnd);
    }
    m_windowLink = std::make_shared<WindowLink>();
    m_windowLink->client = this;
    m_hWnd = platform::CreateWindowHandle(
        [link = m_windowLink](platform::HWND, platform::UINT msg, platform::WPARAM wParam, platform::LPARAM) {
            // The lock is recursive because the user callback runs under it and may delete the
            // client, whose destructor takes the same lock on the same thread.
            std::lock_guard<std::recursive_mutex> guard(link->lock);
            return link->client ? link->client->WindowProc(msg, wParam) : 0;
        });
    m_windowThread = thread;
}

platform::LRESULT CHttpClient::WindowProc(platform::UINT msg, platform::WPARAM wParam)
{
    if (msg != WM_NET_PROGRESS && msg != WM_NET_FINISH)
        return 0;
    // Messages from an earlier or stopped request carry an old serial and are dropped, as is any
    // message after DeliverFinish cleared the callback.
    if (wParam != m_serial.load() || !m_callback)
        return 0;
    if (msg == WM_NET_PROGRESS)
        DeliverProgress();
    else
        DeliverFinish();
    return 0;
}

void CHttpClient::DeliverProgress()
{
    NetProgressInfo progress;
    {
        // The worker writes m_progress in OnProgress, so the copy is taken under its lock.
        std::lock_guard<std::mutex> guard(m_progressLock);
        progress = m_progress;
    }
    m_callback->OnCallback(NET_PROGRESS, &progress, m_userParam);
}

static double SecondsOf(CURL* easy, CURLINFO info)
{
    // The _T times come in microseconds.
    curl_off_t micro = 0;
    curl_easy_getinfo(easy, info, &micro);
    return static_cast<double>(micro) / 1e6;
}

void CHttpClient::DeliverFinish()
{
    // The worker is done with this request: keep its result for the callback and
    // for GetData, then reset so that the callback may start the next request.
    NetFinishInfo record = m_finish;
    CURL* easy = m_handles[0].easy;
    // The timings are those of the main handle only.
    record.nameLookupTime = SecondsOf(easy, CURLINFO_NAMELOOKUP_TIME_T);
    record.connectTime = SecondsOf(easy, CURLINFO_CONNECT_TIME_T);
    record.preTransferTime = SecondsOf(easy, CURLINFO_PRETRANSFER_TIME_T);
    record.startTransferTime = SecondsOf(easy, CURLINFO_STARTTRANSFER_TIME_T);
    record.appConnectTime = SecondsOf(easy, CURLINFO_APPCONNECT_TIME_T);

    bool inMemory = !m_saveFile.IsSet();
    m_lastFilePath = inMemory ? std::wstring() : m_savePathW;
    record.filePath = m_lastFilePath.c_str();
    // The body moves into m_lastBody, so GetData and record.data stay valid after Reset and until
    // the next finish.
    m_lastBody = std::move(m_body);
    m_body = std::vector<char>();
    m_bLastInMemory = inMemory && record.ret_code == R_OK;
    m_lastSize = record.size;
    record.data = m_bLastInMemory ? m_lastBody.data() : nullptr;
    m_lastHeader = record.ret_code == R_OK ? LastHeaderBlock(m_headerText) : std::string();
    record.header = m_lastHeader.c_str();
    record.headerSize = m_lastHeader.size();
    m_lastResponseCode = record.responseCode;

    INetUserCallback* callback = m_callback;
    void* userParam = m_userParam;
    SVLOG("begin call user callback:ret_code is %d, http response is %d", record.ret_code, record.responseCode);
    // Resetting before the callback makes IsRunning false, so the callback may start the next
    // request.
    Reset();
    // The callback may destroy this client: nothing touches a member after it.
    callback->OnCallback(NET_FINISH, &record, userParam);
}

// m_headerText holds the headers of every response, redirects included, and the last block is the
// final one. Example: "HTTP/1.1 302\r\nLocation: x\r\n\r\nHTTP/1.1 200 OK\r\nA: b\r\n\r\n" gives
// "HTTP/1.1 200 OK\r\nA: b", without the final line break.
std::string CHttpClient::LastHeaderBlock(const std::string& headers)
{
    static const std::string kBlankLine = "\r\n\r\n";
    std::string text = headers;
    if (text.size() >= kBlankLine.size() && text.compare(text.size() - 4, 4, kBlankLine) == 0)
        text.resize(text.size() - 4);
    size_t last = text.rfind(kBlankLine);
    return last == std::string::npos ? text : text.substr(last + kBlankLine.size());
}

// ---- worker thread ------------------------------------------------------------------

void CHttpClient::StartTask(uint32_t serial)
{
    // Messages posted from the worker carry this serial rather than m_serial, which Stop may
    // already have moved on.
    m_workerSerial = serial;
    // Before anything can fail: a failure keeps the state of the download it continues.
    if (m_saveFile.IsSet() && !m_bPost && m_formFiles.empty() && m_formData.empty())
        PrepareResume();
    // A host that failed recently is refused without a connection. m_bHostFailed keeps FailRecord
    // from adding it again, which would stretch its time.
    if (CFailedHostList::Shared().Contains(m_url)) {
        SVLOG("host of %s failed moments ago, not trying again yet", m_url.c_str());
        m_bHostFailed = true;
        NetFinishInfo record;
        record.ret_code = R_CONNECT;
        OnFinish(0, &record);
        return;
    }
    m_bHostFailed = false;
    // A resumed download already knows its ranges and starts them at once. A fresh one waits for
    // PlanSegments on its first data.
    if (m_pNetMgr->AddHandle(m_handles[0].easy, this, 0) == R_OK && m_bResumed)
        StartResumedSegments();
}

std::string CHttpClient::StatePath() const
{
    return CDownloadState::PathFor(m_saveFile.PartPath());
}

void CHttpClient::PrepareResume()
{
    // Continues only when the saved state names this URL, still has gaps and the part file exists.
    // Otherwise the state is deleted and the download starts from zero.
    std::string statePath = StatePath();
    auto state = CDownloadState::Load(statePath);
    struct stat part;
    bool partThere = ::stat(m_saveFile.PartPath().c_str(), &part) == 0 && S_ISREG(part.st_mode);
    if (!state || state->url != m_url || state->missing.empty() || !partThere) {
        if (state)
            SVLOG("download state %s belongs to another download, starting over", statePath.c_str());
        CDownloadState::Remove(statePath);
        return;  // the part file is truncated at the first write
    }
    std::vector<CSegmentMan::Gap> gaps;
    for (const CDownloadState::Range& range : state->missing)
        gaps.push_back({range.from, range.to});
    m_segments.Resume(state->total, gaps);
    m_state = *state;
    m_expected = state->total;
    // Bytes already on disk count as received, so progress and the next save start from them.
    m_resumedBytes = m_segments.Counted();
    m_stateSavedCounted = m_resumedBytes;
    m_bResumed = true;
    m_saveFile.ContinueExisting();
    m_meter.Start(NowMs(), m_resumedBytes);
    SVLOG("continuing download of %s at %lld of %lld bytes", m_url.c_str(), static_cast<long long>(m_resumedBytes),
          static_cast<long long>(state->total));

    // The user's lines are copied into a separate list so that If-Range never joins m_headers,
    // which later requests reuse.
    for (curl_slist* line = m_headers; line; line = line->next)
        m_resumeHeaders = curl_slist_append(m_resumeHeaders, line->data);
    // With If-Range, a changed file comes back whole with 200, which SegmentAccepted turns into a
    // start over.
    std::string ifRange = "If-Range: " + state->Validator();
    m_resumeHeaders = curl_slist_append(m_resumeHeaders, ifRange.c_str());
    CURL* main = m_handles[0].easy;
    curl_easy_setopt(main, CURLOPT_HTTPHEADER, m_resumeHeaders);
    std::string range = m_segments.RangeText(0);
    curl_easy_setopt(main, CURLOPT_RANGE, range.c_str());
}

void CHttpClient::StartResumedSegments()
{
    AddSegmentTransfers();
}

// Runs on the worker when the main transfer ends after a range was found stale. The restart is
// posted, so it runs after this callback returns, and m_bStartedOver limits it to once per
// request.
void CHttpClient::StartOver()
{
    // The earlier bytes are not the file the server has now: none of them stays.
    SVLOG("resumed download of %s refused, starting over from zero", m_url.c_str());
    m_bFinishing = true;  // the ranges removed here end quietly
    for (size_t i = 1; i < m_handles.size(); ++i)
        m_pNetMgr->RemoveHandle(m_handles[i].easy, R_CANCELED);
    m_saveFile.DeletePart();
    CDownloadState::Remove(StatePath());
    m_pNetMgr->PostLocalTask([this, serial = m_workerSerial] {
        if (serial != m_serial.load())
            return;  // stopped meanwhile
        ResetTransfer();
        m_bStartedOver = true;
        m_pNetMgr->AddHandle(m_handles[0].easy, this, 0);
    });
}

// The caller has already checked CanKeepState. The state saved here and the kept part are what
// PrepareResume finds in the posted task, where it continues with Range requests.
void CHttpClient::ContinueAfterStall()
{
    SVLOG("download of %s stalled, continuing from where it stopped (%d)", m_url.c_str(), m_stallRestarts);
    m_bFinishing = true;  // the ranges removed here end quietly
    for (size_t i = 1; i < m_handles.size(); ++i)
        m_pNetMgr->RemoveHandle(m_handles[i].easy, R_CANCELED);
    SaveState();
    m_saveFile.KeepPart();
    m_pNetMgr->PostLocalTask([this, serial = m_workerSerial] {
        if (serial != m_serial.load())
            return;
        ResetTransfer();
        PrepareResume();
        if (m_pNetMgr->AddHandle(m_handles[0].easy, this, 0) == R_OK && m_bResumed)
            StartResumedSegments();
    });
}

// Clears the transfer as Request does, but keeps the set-up, callback, serial, stall count and
// m_bStartedOver. The main handle loses its range and gets the user's headers back.
void CHttpClient::ResetTransfer()
{
    for (size_t i = 1; i < m_handles.size(); ++i)
        curl_easy_cleanup(m_handles[i].easy);
    m_handles.resize(1);
    m_handles[0].rangeStart = -1;
    m_handles[0].rangeTotal = -1;
    m_nRunning = 1;
    m_segments.Reset();
    m_expected = -2;
    m_bResumed = false;
    m_bStartOver = false;
    m_bMainEnded = false;
    m_bCompletionScheduled = false;
    m_bMainPaused = false;
    m_bMainMustCarry = false;
    m_bFinishing = false;
    m_resumedBytes = 0;
    m_stateSavedCounted = 0;
    m_headerText.clear();
    m_state = CDownloadState{};
    m_state.url = m_url;
    m_meter.Start(NowMs());
    CURL* main = m_handles[0].easy;
    curl_easy_setopt(main, CURLOPT_RANGE, nullptr);
    curl_easy_setopt(main, CURLOPT_HTTPHEADER, m_headers);
    curl_slist_free_all(m_resumeHeaders);
    m_resumeHeaders = nullptr;
}

// State is kept only for a download into a file without a request body. A resumed download keeps
// it until a refusal. A fresh one needs a 200, a known length, an unencoded body and a validator
// from OnHeader.
bool CHttpClient::CanKeepState()
{
    if (!m_saveFile.IsSet() || m_bPost || !m_formFiles.empty() || !m_formData.empty())
        return false;
    if (m_bResumed)
        return !m_bStartOver;
    long code = 0;
    curl_easy_getinfo(m_handles[0].easy, CURLINFO_RESPONSE_CODE, &code);
    return code == 200 && KnownTotal() > 0 && !m_bEncodedBody && !m_state.Validator().empty();
}

int64_t CHttpClient::KnownTotal()
{
    // A planned or resumed total wins. Otherwise it is libcurl's Content-Length of the main
    // transfer, -1 when unknown.
    if (m_expected > 0)
        return m_expected;
    curl_off_t length = -1;
    curl_easy_getinfo(m_handles[0].easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length;
}

void CHttpClient::SaveState()
{
    // OnData measures the step to the next save from this count.
    m_stateSavedCounted = m_segments.Counted();
    m_state.total = KnownTotal();
    m_state.missing.clear();
    for (const CSegmentMan::Gap& gap : m_segments.Missing(m_state.total))
        m_state.missing.push_back({gap.from, gap.to});
    m_state.Save(StatePath());
}

void CHttpClient::FinishResumed(int retCode)
{
    // The main transfer already left the multi handle: finish the request here.
    if (m_bFinishing)
        return;
    NetFinishInfo record;
    record.ret_code = retCode;
    m_bMainEnded = false;
    OnFinish(0, &record);
}

int CHttpClient::OnEvent(int type, void* info, void* param)
{
    // Every event returns 0; a refused chunk is reported through info->result instead.
    size_t index = SegmentIndex(param);
    switch (type) {
    case NET_DATA: OnData(index, static_cast<NetDataInfo*>(info)); break;
    case NET_HEADER: OnHeader(index, static_cast<NetDataInfo*>(info)); break;
    case NET_PROGRESS: OnProgress(index, static_cast<const NetProgressInfo*>(info)); break;
    case NET_FINISH: OnFinish(index, static_cast<const NetFinishInfo*>(info)); break;
    default: break;
    }
    return 0;
}

static bool StartsWithNoCase(const char* data, size_t size, const char* prefix)
{
    size_t length = std::strlen(prefix);
    return size >= length && strncasecmp(data, prefix, length) == 0;
}

// Example: "ETag: x1\r\n" with name length 5 gives "x1". A value of only blanks gives an empty
// string.
static std::string HeaderValue(const char* data, size_t size, size_t nameLength)
{
    std::string value(data + nameLength, size - nameLength);
    size_t begin = value.find_first_not_of(" \t");
    size_t end = value.find_last_not_of(" \t\r\n");
    return begin == std::string::npos ? std::string() : value.substr(begin, end - begin + 1);
}

void CHttpClient::OnHeader(size_t index, NetDataInfo* info)
{
    const char* line = info->data;
    size_t size = info->size;
    // The main transfer keeps the full header text. A new status line starts a new response, so
    // the encoding flag and validators are reset.
    if (index == 0) {
        m_headerText.append(line, size);
        if (StartsWithNoCase(line, size, "HTTP/"))
            m_bEncodedBody = false;
        else if (StartsWithNoCase(line, size, "Content-Encoding:"))
            m_bEncodedBody = strcasecmp(HeaderValue(line, size, 17).c_str(), "identity") != 0;
        // A fresh main transfer is not ranged, so it stops here. Resumed and segment transfers go
        // on to the Content-Range check.
        if (!m_bResumed) {
            if (StartsWithNoCase(line, size, "HTTP/"))
                m_state.etag.clear(), m_state.lastModified.clear();
            else if (StartsWithNoCase(line, size, "ETag:"))
                m_state.etag = HeaderValue(line, size, 5);
            else if (StartsWithNoCase(line, size, "Last-Modified:"))
                m_state.lastModified = HeaderValue(line, size, 14);
            return;
        }
    }
    // A ranged transfer must get the range it asked for, not just any 206.
    if (StartsWithNoCase(line, size, "HTTP/")) {
        m_handles[index].rangeStart = -1;
        m_handles[index].rangeTotal = -1;
    } else if (StartsWithNoCase(line, size, "Content-Range:")) {
        std::string value = HeaderValue(line, size, 14);
        long long start = -1, end = -1, total = -1;
        int fields = std::sscanf(value.c_str(), "bytes %lld-%lld/%lld", &start, &end, &total);
        if (fields >= 1)
            m_handles[index].rangeStart = start;
        if (fields == 3)
            m_handles[index].rangeTotal = total;
    }
}

// Checked on every chunk of a ranged transfer; false makes OnData refuse the chunk.
bool CHttpClient::SegmentAccepted(size_t index)
{
    long code = 0;
    curl_easy_getinfo(m_handles[index].easy, CURLINFO_RESPONSE_CODE, &code);
    if (m_bResumed && (code != 206 || m_handles[index].rangeTotal != m_expected)) {
        // 200 to If-Range: the file changed; another size: not the file we hold.
        SVLOG("segment %zu: server answered %ld for %lld bytes, the partial file is stale", index, code,
              static_cast<long long>(m_handles[index].rangeTotal));
        if (!m_bStartedOver)
            m_bStartOver = true;
        return false;
    }
    if (code != 206) {
        SVLOG("server does not support Range");
        return false;
    }
    // The data must begin where this segment was planned to begin. A server starting elsewhere
    // would put bytes at the wrong offset.
    int64_t wanted = m_segments.At(index).start;
    if (m_handles[index].rangeStart != wanted) {
        SVLOG("segment %zu: server answered range start %lld instead of %lld", index,
              static_cast<long long>(m_handles[index].rangeStart), static_cast<long long>(wanted));
        return false;
    }
    return true;
}

bool CHttpClient::StoreInMemory(int64_t offset, const char* data, size_t length)
{
    // The +1 leaves room for the NUL that CompleteRecord appends. Example: offset 1000 and 500
    // bytes need 1501, and the body grows to 1500 bytes, zero-filled where a later segment has not
    // written yet.
    uint64_t needed = static_cast<uint64_t>(offset) + length + 1;
    if (needed > kMaxMemoryBody) {
        SVLOG("file too big");
        return false;
    }
    if (needed > m_body.capacity())
        m_body.reserve(std::max<uint64_t>(needed + 1024, m_body.capacity() * 2));
    if (needed - 1 > m_body.size())
        m_body.resize(needed - 1);
    std::memcpy(m_body.data() + offset, data, length);
    return true;
}

void CHttpClient::OnData(size_t index, NetDataInfo* info)
{
    if ((index > 0 || m_bResumed) && !SegmentAccepted(index)) {
        info->result = -1;
        return;
    }
    if (index == 0 && m_nSegments >= 2 && m_expected == -2)
        PlanSegments();
    // Once the main transfer holds its own share, it waits so it does not fetch bytes a segment
    // brings. LetMainCarryOn lifts this if a segment ends short.
    if (index == 0 && m_segments.RangeDone(0) && !m_bMainMustCarry) {
        // libcurl keeps this chunk and hands it over again when resumed.
        m_bMainPaused = true;
        info->result = CURL_WRITEFUNC_PAUSE;
        return;
    }
    int64_t offset = m_segments.WriteOffset(index);
    bool stored = m_saveFile.IsSet() ? m_saveFile.Write(offset, info->data, info->size)
                                     : StoreInMemory(offset, info->data, info->size);
    if (!stored) {
        info->result = -1;
        return;
    }
    m_segments.AddChunk(index, static_cast<int64_t>(info->size));
    // Also every half percent (at least 64 KiB): a fast link must not run far
    // ahead of the state a killed program leaves.
    int64_t step = std::max<int64_t>(KnownTotal() / 200, 64 * 1024);
    if (m_segments.Counted() - m_stateSavedCounted >= step && CanKeepState())
        SaveState();
    if (m_segments.IsComplete() && !m_bCompletionScheduled) {
        m_bCompletionScheduled = true;
        // Posted once, so the request ends outside this write callback. A main transfer that
        // already ended is finished directly; otherwise its handle is removed with R_OK.
        m_pNetMgr->PostLocalTask([this] {
            if (m_bMainEnded)
                FinishResumed(R_OK);
            else
                m_pNetMgr->RemoveHandle(m_handles[0].easy, R_OK);
        });
    }
}

void CHttpClient::PlanSegments()
{
    curl_off_t length = -1;
    long code = 0;
    CURL* main = m_handles[0].easy;
    curl_easy_getinfo(main, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    curl_easy_getinfo(main, CURLINFO_RESPONSE_CODE, &code);
    // Stored even when -1, which ends the -2 state and so any further planning.
    m_expected = length;
    // Ranges address the bytes on the wire: an encoded body cannot be split.
    if (code == 200 && !m_bEncodedBody && CSegmentMan::ShouldSplit(length, m_nSegments))
        m_pNetMgr->PostLocalTask([this] { StartSegments(); });
}

void CHttpClient::StartSegments()
{
    // Things may have moved since the post. The transfer must still be alone, unsplit and short of
    // the whole file.
    if (m_nRunning != 1 || m_segments.IsSplit() || m_segments.At(0).received >= m_expected)
        return;
    m_segments.Split(m_expected, m_nSegments);
    AddSegmentTransfers();
}

// Segments 1.. as copies of the main transfer, each asking its own range.
void CHttpClient::AddSegmentTransfers()
{
    // curl_easy_duphandle copies every option of the main handle, including URL, headers and
    // proxy. A failure for any one segment ends the whole request with R_FAIL.
    CURL* main = m_handles[0].easy;
    for (size_t i = 1; i < m_segments.SegmentCount(); ++i) {
        CURL* easy = curl_easy_duphandle(main);
        if (!easy) {
            SVLOG("segment %zu could not be created", i);
            m_pNetMgr->RemoveHandle(main, R_FAIL);
            return;
        }
        // The copy carries the main transfer's context; it gets its own when added.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, nullptr);
        std::string range = m_segments.RangeText(i);
        curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
        m_handles.push_back({easy, -1, -1, false});
        // Counted before AddHandle, so the running count matches the handles pushed.
        ++m_nRunning;
        if (m_pNetMgr->AddHandle(easy, this, static_cast<int>(i)) != R_OK) {
            m_pNetMgr->RemoveHandle(main, R_FAIL);
            return;
        }
    }
}

// Applies only to a fresh split download, when a segment ended before its range was done. The main
// transfer is a full GET, so it reads on past its own share to bring the rest, and it is never
// paused again afterwards.
void CHttpClient::LetMainCarryOn()
{
    if (m_bMainMustCarry)
        return;
    m_bMainMustCarry = true;
    SVLOG("a ranged transfer ended short, the main transfer carries the rest");
    if (m_bMainPaused) {
        m_bMainPaused = false;
        curl_easy_pause(m_handles[0].easy, CURLPAUSE_CONT);
    }
}

void CHttpClient::OnProgress(size_t index, const NetProgressInfo* info)
{
    // Each segment reports only its own range, so only the main transfer's libcurl total is kept.
    if (index == 0)
        m_curlTotal = info->total;
    int64_t now = NowMs();
    std::lock_guard<std::mutex> guard(m_progressLock);
    // Once split or planned, the real file size is m_expected; otherwise it is libcurl's total for
    // the main transfer.
    m_progress.total = (m_segments.IsSplit() || (m_nSegments >= 2 && m_expected > 0)) ? m_expected : m_curlTotal;
    m_progress.now = m_segments.Counted();
    m_progress.client = this;
    // The meter decides when a report is due. Between reports, only the counts are updated.
    if (!m_meter.TakeReport(now, m_progress.now))
        return;
    // Once a second the state on disk follows, so a killed program loses little.
    if (CanKeepState())
        SaveState();
    m_progress.speed = m_meter.Speed();
    platform::PostMessage(m_hWnd, WM_NET_PROGRESS, m_workerSerial, 0);
}

void CHttpClient::FailRecord(NetFinishInfo& record)
{
    // Only failures to resolve or connect mark the host, and not when this request was already
    // refused for it.
    if (!m_bHostFailed && (record.ret_code == R_RESOLVE || record.ret_code == R_CONNECT))
        CFailedHostList::Shared().Add(m_url);
    record.responseCode = 0;
    record.size = 0;
    // A write error, or a body that cannot be continued, loses the part and the state. Otherwise
    // both stay for the next request.
    if (record.ret_code != R_WRITE && CanKeepState()) {
        SaveState();
        m_saveFile.KeepPart();
    } else {
        m_saveFile.Discard();
        if (m_saveFile.IsSet())
            CDownloadState::Remove(StatePath());
    }
    m_body.clear();
    m_headerText.clear();
}

void CHttpClient::CompleteRecord(NetFinishInfo& record)
{
    long code = 0;
    curl_easy_getinfo(m_handles[0].easy, CURLINFO_RESPONSE_CODE, &code);
    if (m_bResumed && code == 206 && m_segments.IsComplete())
        code = 200;  // the whole file is there, as a single 200 would have left it
    record.responseCode = static_cast<int32_t>(code);
    record.size = static_cast<uint64_t>(m_segments.BodySize());
    if (m_saveFile.IsSet()) {
        CDownloadState::Remove(StatePath());
        // Only a whole 2xx body becomes the target file; an error page never does.
        bool keep = code >= 200 && code < 300;
        if (keep && !m_saveFile.Commit()) {
            record.ret_code = R_WRITE;
            FailRecord(record);
        } else if (!keep) {
            m_saveFile.Discard();
        }
    } else {
        // Trims to the body size and appends the NUL that GetData relies on; StoreInMemory
        // reserved room for it.
        m_body.resize(record.size);
        m_body.push_back('\0');
    }
}

void CHttpClient::OnFinish(size_t index, const NetFinishInfo* info)
{
    if (index > 0) {
        // A segment ended, so it no longer counts as running.
        m_handles[index].ended = true;
        --m_nRunning;
        // This is an expected end, either while finishing or with its range whole. When the main
        // transfer ended early and this was the last segment, the request finishes now.
        if (m_bFinishing || m_segments.RangeDone(index)) {
            if (m_bMainEnded && m_nRunning == 1)
                FinishResumed(m_segments.IsComplete() ? R_OK : R_FAIL);
            return;
        }
        if (!m_bResumed) {
            LetMainCarryOn();
            return;
        }
        // A resumed range broke: the download stops and keeps what it has.
        int code = info->ret_code != R_OK ? info->ret_code : R_FAIL;
        if (m_bMainEnded)
            FinishResumed(code);
        else
            m_pNetMgr->RemoveHandle(m_handles[0].easy, code);
        return;
    }
    if (m_bResumed && !m_bFinishing && info->ret_code == R_OK && !m_segments.IsComplete() && m_nRunning > 1) {
        m_bMainEnded = true;  // its range is whole; the request ends with the last range
        return;
    }
    // Set by SegmentAccepted when a resumed range came back stale.
    if (m_bStartOver) {
        StartOver();
        return;
    }
    // A stall (libcurl's low-speed rule) under no overall time limit: continue
    // from the bytes there, a few times, before it counts as a timeout.
    if (info->ret_code == R_TIMEOUT && m_timeoutMs == -1 && m_stallRestarts < kMaxStallRestarts && CanKeepState()) {
        ++m_stallRestarts;
        ContinueAfterStall();
        return;
    }
    m_bFinishing = true;
    // m_bFinishing makes the segments' own ends return quietly.
    for (size_t i = 1; i < m_handles.size(); ++i)
        m_pNetMgr->RemoveHandle(m_handles[i].easy, R_CANCELED);

    NetFinishInfo record;
    record.ret_code = info->ret_code;
    record.client = this;
    record.elapsed = m_meter.Elapsed(NowMs());
    if (record.ret_code == R_OK)
        CompleteRecord(record);
    else
        FailRecord(record);
    // Bytes from before a resume are left out of the speed, and min keeps a failed record's size
    // of 0 from going below zero. Example: 1000 bytes with 600 resumed give 400.
    uint64_t fetched = record.size - std::min<uint64_t>(record.size, static_cast<uint64_t>(m_resumedBytes));
    record.speed = record.ret_code == R_OK ? CTransferMeter::AverageSpeed(fetched, record.elapsed) : 0;
    m_finish = record;
    SVLOG("send finish to ui thread, url is %s, ret code is %d, response code is %d", m_url.c_str(),
          record.ret_code, record.responseCode);
    platform::PostMessage(m_hWnd, WM_NET_FINISH, m_workerSerial, 0);
}

} // namespace basic_net
