#pragma once
// A net manager: one worker thread driving one libcurl multi handle, and the
// clients created through it.
//
// The worker sleeps in curl_multi_poll until a socket of a running transfer is
// ready, libcurl's own timer is due, or another thread posts a task (which wakes
// it with curl_multi_wakeup). An idle manager therefore sleeps without a time-out.
// Only the worker calls the multi handle, the easy handles while they are added,
// and the clients' OnEvent.
//
// Task queues:
//   PostTask      any thread; runs later on the worker, result discarded.
//   SendTask      any thread; blocks until the worker ran it (runs at once on the worker).
//   PostLocalTask worker only; runs after the current curl_multi_perform returns.

#include "net/INetClient.h"
#include "net/INetManager.h"
#include "net/INetMgrCallback.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace basic_net {

class CNetManager : public INetManager {
public:
    using Task = std::function<int()>;
    using LocalTask = std::function<void()>;

    CNetManager();
    virtual ~CNetManager();
    CNetManager(const CNetManager&) = delete;
    CNetManager& operator=(const CNetManager&) = delete;

    // False when the multi handle or the worker could not be created.
    bool IsUsable() const { return m_multi != nullptr && m_thread.joinable(); }

    IHttpClient* CreateClient() override;
    int DestroyClient(INetClient* client) override;

    // Worker thread. Adds the easy handle and routes its events to target with
    // param; on failure target gets NET_FINISH with R_FAIL at once and -1 is returned.
    int AddHandle(CURL* easy, INetMgrCallback* target, int param);
    // Worker thread. Removes the easy handle and gives its target NET_FINISH with
    // retCode. -2 for a null or unknown handle.
    int RemoveHandle(CURL* easy, int retCode);

    int PostTask(Task task);
    int SendTask(Task task);
    int PostLocalTask(LocalTask task);

    bool IsWorkerThread() const;
    // Turns of the worker loop so far (tests show that an idle worker sleeps).
    uint64_t WorkerTurns() const { return m_turns.load(); }

private:
    struct PostedTask;
    struct HandleContext;

    bool StartWorker();
    void StopWorker();
    void DeleteAllClients();
    void WorkerMain();
    void RunPostedTasks();
    void DrivePerform();
    void RunLocalTasks();
    void ReadFinishedTransfers();
    void WakeWorker();

    static size_t WriteAdapter(char* data, size_t size, size_t count, void* context);
    static size_t HeaderAdapter(char* data, size_t size, size_t count, void* context);
    static int ProgressAdapter(void* context, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);

    std::mutex m_lock;                        // guards m_clients and m_postedTasks
    std::vector<INetClient*> m_clients;
    std::deque<PostedTask*> m_postedTasks;
    std::deque<LocalTask> m_localTasks;       // worker only
    std::thread m_thread;
    CURLM* m_multi = nullptr;
    std::atomic<std::thread::id> m_workerId{};
    std::atomic<bool> m_bStop{false};
    int m_nRunning = 0;                       // worker only: transfers in the multi handle
    std::atomic<uint64_t> m_turns{0};
};

} // namespace basic_net
