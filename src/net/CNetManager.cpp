/*
 * Runs libcurl transfers for a set of HTTP clients on one worker thread that owns a curl multi
 * handle. Other threads hand work to that thread through PostTask (no result) or SendTask (blocks
 * for the result), then wake it with curl_multi_wakeup. Each worker turn runs posted tasks, drives
 * curl_multi_perform, then reaps finished transfers. AddHandle attaches a per-transfer
 * HandleContext that the static adapters use to route data, header and progress callbacks to a
 * target INetMgrCallback; RemoveHandle frees it and reports NET_FINISH. m_lock guards the client
 * list and the posted queue, while the local queue is touched only on the worker.
 */
#include "net/CNetManager.h"

#include "diag/Log.h"
#include "net/CHttpClient.h"
#include "net/CurlResult.h"
#include "net/NetTypes.h"
#include "platform/ThreadSignalStack.h"

#include <algorithm>
#include <climits>
#include <future>

namespace basic_net {

// The worker sleeps this long at most when nothing is due; libcurl shortens the
// wait by itself when a transfer's timer comes first, and a post wakes it at once.
static constexpr int kIdleWaitMs = INT_MAX;
// Bound on back-to-back perform calls while libcurl asks for more at once.
static constexpr int kMaxPerformRounds = 16;

// When done is set it points at a promise on the SendTask caller's stack; that promise stays alive
// because the caller blocks until a value is set.
struct CNetManager::PostedTask {
    Task fn;
    std::promise<int>* done = nullptr;  // set for SendTask
};

// Lives from a successful AddHandle until RemoveHandle; it is stored as CURLOPT_PRIVATE and as the
// user pointer of every callback, so target and param travel with the easy handle.
struct CNetManager::HandleContext {
    INetMgrCallback* target = nullptr;
    int param = 0;
    CNetManager* manager = nullptr;
};

// Carries the int param as the pointer value itself, not as an address to read.
static void* ParamOf(int param)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(param));
}

CNetManager::CNetManager()
{
    m_multi = curl_multi_init();
    // On failure no worker starts and m_multi stays null, which WakeWorker and the destructor both
    // test.
    if (!m_multi) {
        SVLOG("CHttpManager: curl_multi_init failed");
        return;
    }
    if (!StartWorker())
        SVLOG("CHttpManager::Start return error:%u", 0u);
}

CNetManager::~CNetManager()
{
    // Clients go while the worker and multi handle still exist; the multi handle is freed only
    // after the thread has joined, since the worker loop polls it.
    DeleteAllClients();
    StopWorker();
    if (m_multi)
        curl_multi_cleanup(m_multi);
}

bool CNetManager::StartWorker()
{
    try {
        // std::thread reports a failed start by throwing std::system_error; its code is logged and
        // the manager is left with no worker.
        m_thread = std::thread([this] { WorkerMain(); });
    } catch (const std::system_error& error) {
        SVLOG("CHttpManager::Start return error:%u", static_cast<unsigned>(error.code().value()));
        return false;
    }
    return true;
}

void CNetManager::StopWorker()
{
    if (!m_thread.joinable())
        return;
    // The flag is set before the wakeup so the woken loop sees it on its next test; WorkerMain
    // then drains posted tasks once more before it exits.
    m_bStop = true;
    WakeWorker();
    m_thread.join();
    // Cleared so a later StartWorker gets a loop that actually runs.
    m_bStop = false;
    // Tasks that arrived after the worker's last turn never run; a waiting sender
    // gets a failure instead of waiting for ever.
    std::lock_guard<std::mutex> guard(m_lock);
    for (PostedTask* task : m_postedTasks) {
        if (task->done)
            task->done->set_value(-1);
        delete task;
    }
    m_postedTasks.clear();
}

void CNetManager::DeleteAllClients()
{
    // Each client is popped under the lock but deleted outside it, so m_lock is not held while
    // client destructors run.
    for (;;) {
        INetClient* client = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_clients.empty())
                break;
            client = m_clients.back();
            m_clients.pop_back();
        }
        delete client;
    }
}

IHttpClient* CNetManager::CreateClient()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The manager owns each client it creates; the pointer stays valid until DestroyClient or the
    // destructor deletes it.
    auto* client = new CHttpClient(this);
    m_clients.push_back(client);
    return client;
}

int CNetManager::DestroyClient(INetClient* client)
{
    if (!client) {
        SVLOG("DestroyClient:bad parameter, zero");
        return R_PARAM;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Only clients listed by this manager are accepted; a foreign or already destroyed pointer
        // gives R_FAIL and nothing is deleted.
        auto it = std::find(m_clients.begin(), m_clients.end(), client);
        if (it == m_clients.end()) {
            SVLOG("DestroyClient:client is not in this manager,mgr:%p, client:%p", static_cast<void*>(this),
                  static_cast<void*>(client));
            return R_FAIL;
        }
        m_clients.erase(it);
    }
    delete client;
    return R_OK;
}

bool CNetManager::IsWorkerThread() const
{
    return m_workerId.load() == std::this_thread::get_id();
}

void CNetManager::WakeWorker()
{
    if (m_multi)
        curl_multi_wakeup(m_multi);
}

int CNetManager::AddHandle(CURL* easy, INetMgrCallback* target, int param)
{
    // Options go on only once the multi handle took the easy one: a refused
    // handle (one already added, say) keeps the context it has.
    if (curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
        SVLOG("can not add easy handle to multi handle");
        // A refused handle is still reported to its target as NET_FINISH with R_FAIL, so a failed
        // add also produces a finish event.
        NetFinishInfo record;
        record.ret_code = R_FAIL;
        target->OnEvent(NET_FINISH, &record, ParamOf(param));
        return R_FAIL;
    }
    auto* context = new HandleContext{target, param, this};
    curl_easy_setopt(easy, CURLOPT_PRIVATE, context);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, context);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, context);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, context);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CNetManager::WriteAdapter);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CNetManager::ProgressAdapter);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CNetManager::HeaderAdapter);
    // libcurl keeps progress callbacks off by default; clearing NOPROGRESS is what makes
    // ProgressAdapter run.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    // Counts handles holding a live context; RemoveHandle decrements only when it finds a context,
    // so adds and removes stay paired.
    ++m_nRunning;
    WakeWorker();
    return R_OK;
}

int CNetManager::RemoveHandle(CURL* easy, int retCode)
{
    if (!easy)
        return R_PARAM;
    char* priv = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &priv);
    if (curl_multi_remove_handle(m_multi, easy) != CURLM_OK)
        return R_PARAM;
    WakeWorker();
    auto* context = reinterpret_cast<HandleContext*>(priv);
    if (!context)
        return R_OK;  // never added, or already removed
    --m_nRunning;
    // Clearing the private pointer makes a second RemoveHandle on the same handle return R_OK with
    // no second finish event and no double delete.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, nullptr);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 1L);
    NetFinishInfo record;
    record.ret_code = retCode;
    // Target and param are copied out before the context is freed, and OnEvent runs last, so
    // nothing of the context is touched after the callback.
    INetMgrCallback* target = context->target;
    int param = context->param;
    delete context;
    target->OnEvent(NET_FINISH, &record, ParamOf(param));
    return R_OK;
}

int CNetManager::PostTask(Task task)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_postedTasks.push_back(new PostedTask{std::move(task), nullptr});
    }
    WakeWorker();
    return R_OK;
}

int CNetManager::SendTask(Task task)
{
    // On the worker the task runs inline, since queuing it and waiting would block the only thread
    // that drains the queue.
    if (IsWorkerThread()) {
        int result = task();
        WakeWorker();
        return result;
    }
    std::promise<int> done;
    std::future<int> result = done.get_future();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_postedTasks.push_back(new PostedTask{std::move(task), &done});
    }
    WakeWorker();
    // Blocks until RunPostedTasks sets the promise, or until StopWorker sets -1 for a task the
    // worker never reached.
    return result.get();
}

int CNetManager::PostLocalTask(LocalTask task)
{
    // Local tasks are read only on the worker, so no lock is taken; calls from any other thread
    // get R_FAIL.
    if (!IsWorkerThread())
        return R_FAIL;
    m_localTasks.push_back(std::move(task));
    return R_OK;
}

void CNetManager::WorkerMain()
{
    platform::ThreadSignalStack::EnsureForThisThread();
    // Set only here, so IsWorkerThread is false on every thread until the worker has started.
    m_workerId = std::this_thread::get_id();
    while (!m_bStop) {
        // Returns on a wakeup, on socket activity or when libcurl's timer expires; the rest of the
        // turn runs each time, even when nothing is due.
        curl_multi_poll(m_multi, nullptr, 0, kIdleWaitMs, nullptr);
        ++m_turns;
        RunPostedTasks();
        DrivePerform();
        ReadFinishedTransfers();
    }
    // One last drain, so tasks queued before the stop flag was seen still run and their senders
    // get real results.
    RunPostedTasks();
}

void CNetManager::RunPostedTasks()
{
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_postedTasks.empty()) {
        PostedTask* task = m_postedTasks.front();
        m_postedTasks.pop_front();
        // The lock is dropped while a task runs so the task can post more work and other threads
        // can queue; tasks added meanwhile run in this same call.
        guard.unlock();
        int result = task->fn();
        if (task->done)
            task->done->set_value(result);
        delete task;
        guard.lock();
    }
}

void CNetManager::RunLocalTasks()
{
    // The queue is tested again after each task, so tasks that a local task adds run in this same
    // loop.
    while (!m_localTasks.empty()) {
        LocalTask task = std::move(m_localTasks.front());
        m_localTasks.pop_front();
        task();
    }
}

void CNetManager::DrivePerform()
{
    // Perform repeats while libcurl reports a zero timeout (work ready at once), up to
    // kMaxPerformRounds; any other value, including -1 for no timer, goes back to the poll.
    for (int round = 0; round < kMaxPerformRounds; ++round) {
        int stillRunning = 0;
        curl_multi_perform(m_multi, &stillRunning);
        // Local tasks run after each perform, so work queued from inside callbacks happens before
        // the next perform.
        RunLocalTasks();
        long timeoutMs = -1;
        curl_multi_timeout(m_multi, &timeoutMs);
        if (timeoutMs != 0)
            break;
    }
}

void CNetManager::ReadFinishedTransfers()
{
    int queued = 0;
    // Only CURLMSG_DONE messages count; each finished transfer is removed with its CURLcode mapped
    // to this library's result codes.
    while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // The message dies with the handle's removal: copy what is needed first.
        CURL* easy = message->easy_handle;
        CURLcode code = message->data.result;
        RemoveHandle(easy, MapCurlResult(code));
    }
}

size_t CNetManager::WriteAdapter(char* data, size_t size, size_t count, void* context)
{
    auto* ctx = static_cast<HandleContext*>(context);
    // The record's result starts at the chunk length, so a target that leaves it untouched accepts
    // the whole chunk.
    NetDataInfo record{data, size * count, static_cast<int64_t>(size * count)};
    ctx->target->OnEvent(NET_DATA, &record, ParamOf(ctx->param));
    if (record.result == CURL_WRITEFUNC_PAUSE)
        return CURL_WRITEFUNC_PAUSE;
    // A negative result becomes 0, and any count other than the chunk length makes libcurl fail
    // the transfer; CURL_WRITEFUNC_PAUSE passes through to pause it.
    return record.result < 0 ? 0 : static_cast<size_t>(record.result);
}

size_t CNetManager::HeaderAdapter(char* data, size_t size, size_t count, void* context)
{
    auto* ctx = static_cast<HandleContext*>(context);
    NetDataInfo record{data, size * count, static_cast<int64_t>(size * count)};
    ctx->target->OnEvent(NET_HEADER, &record, ParamOf(ctx->param));
    // Headers have no pause path here; any result other than the full length, including 0 from a
    // negative one, makes libcurl fail the transfer.
    return record.result < 0 ? 0 : static_cast<size_t>(record.result);
}

int CNetManager::ProgressAdapter(void* context, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t)
{
    auto* ctx = static_cast<HandleContext*>(context);
    // The context is null once RemoveHandle has cleared XFERINFODATA; returning 0 lets the
    // transfer go on. The upload counters are ignored.
    if (!ctx)
        return 0;
    NetProgressInfo record;
    record.total = dlTotal;
    record.now = dlNow;
    ctx->target->OnEvent(NET_PROGRESS, &record, ParamOf(ctx->param));
    return 0;
}

} // namespace basic_net
