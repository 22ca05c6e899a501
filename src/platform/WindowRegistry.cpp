/*
 * Holds the process-wide tables of windows, thread loops and message names. Every public method
 * holds m_mutex for its whole body and looks windows up through the private Find pair. Unknown
 * handles give 0, null or false rather than failing.
 */
#include "WindowRegistry.h"

#include <algorithm>
#include <utility>

namespace platform {

WindowRegistry& WindowRegistry::Instance()
{
    // Allocated once and never deleted, so it outlives static destructors at exit; the static
    // initialization is thread-safe.
    static WindowRegistry* instance = new WindowRegistry();
    return *instance;
}

HWND WindowRegistry::Add(std::shared_ptr<EventLoop> loop, DWORD threadId, WNDPROC proc)
{
    std::lock_guard lock(m_mutex);
    // Handles come from a counter that never wraps in practice, so a stale
    // handle kept by a slow thread never names a newer window.
    HWND hwnd = reinterpret_cast<HWND>(m_nextHandle);
    // Handles start at 0x10000 and step by two, giving 0x10000, 0x10002 and so on, so none is ever
    // null.
    m_nextHandle += 2;
    Window& window = m_windows[hwnd];
    window.loop = std::move(loop);
    window.threadId = threadId;
    // The procedure is wrapped afresh on each set, so holders of an older ProcOf copy keep theirs.
    window.proc = std::make_shared<const WNDPROC>(std::move(proc));
    return hwnd;
}

void WindowRegistry::Remove(HWND hwnd)
{
    std::lock_guard lock(m_mutex);
    m_windows.erase(hwnd);
}

bool WindowRegistry::Contains(HWND hwnd) const
{
    std::lock_guard lock(m_mutex);
    return Find(hwnd) != nullptr;
}

DWORD WindowRegistry::ThreadOf(HWND hwnd) const
{
    std::lock_guard lock(m_mutex);
    const Window* window = Find(hwnd);
    return window ? window->threadId : 0;
}

std::shared_ptr<EventLoop> WindowRegistry::LoopOf(HWND hwnd) const
{
    std::lock_guard lock(m_mutex);
    const Window* window = Find(hwnd);
    return window ? window->loop : nullptr;
}

std::shared_ptr<const WNDPROC> WindowRegistry::ProcOf(HWND hwnd) const
{
    std::lock_guard lock(m_mutex);
    const Window* window = Find(hwnd);
    return window ? window->proc : nullptr;
}

WNDPROC WindowRegistry::ReplaceProc(HWND hwnd, WNDPROC proc)
{
    std::lock_guard lock(m_mutex);
    Window* window = Find(hwnd);
    if (!window)
        return {};
    WNDPROC previous = *window->proc;
    window->proc = std::make_shared<const WNDPROC>(std::move(proc));
    return previous;
}

LONG_PTR WindowRegistry::SetUserData(HWND hwnd, LONG_PTR value)
{
    std::lock_guard lock(m_mutex);
    Window* window = Find(hwnd);
    if (!window)
        return 0;
    return std::exchange(window->userData, value);
}

LONG_PTR WindowRegistry::UserData(HWND hwnd) const
{
    std::lock_guard lock(m_mutex);
    const Window* window = Find(hwnd);
    return window ? window->userData : 0;
}

bool WindowRegistry::BeginDestroy(HWND hwnd, DWORD threadId)
{
    std::lock_guard lock(m_mutex);
    Window* window = Find(hwnd);
    // Only the owning thread can start destruction, and only once; later calls see destroying and
    // fail.
    if (!window || window->threadId != threadId || window->destroying)
        return false;
    window->destroying = true;
    return true;
}

void WindowRegistry::AddThread(DWORD threadId, std::shared_ptr<EventLoop> loop)
{
    std::lock_guard lock(m_mutex);
    m_threadLoops[threadId] = std::move(loop);
}

void WindowRegistry::RemoveThread(DWORD threadId, const EventLoop* loop)
{
    std::lock_guard lock(m_mutex);
    auto it = m_threadLoops.find(threadId);
    // Matching the loop pointer keeps a loop that is shutting down from removing a newer loop
    // registered under the same thread id.
    if (it != m_threadLoops.end() && it->second.get() == loop)
        m_threadLoops.erase(it);
}

std::shared_ptr<EventLoop> WindowRegistry::LoopOfThread(DWORD threadId) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_threadLoops.find(threadId);
    return it != m_threadLoops.end() ? it->second : nullptr;
}

UINT WindowRegistry::RegisterMessageName(const std::string& name)
{
    // Empty names are refused before the lock is taken.
    if (name.empty())
        return 0;
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    std::lock_guard lock(m_mutex);
    auto it = m_messageNames.find(key);
    if (it != m_messageNames.end())
        return it->second;
    // Numbers follow first-registration order: the third distinct name gets WM_REGISTERED_FIRST +
    // 2; once the range is used up, new names get 0 and are not stored.
    const UINT next = WM_REGISTERED_FIRST + UINT(m_messageNames.size());
    if (next > WM_REGISTERED_LAST)
        return 0;
    m_messageNames.emplace(std::move(key), next);
    return next;
}

// Callers hold m_mutex; the returned pointer is used only while it is held.
const WindowRegistry::Window* WindowRegistry::Find(HWND hwnd) const
{
    auto it = m_windows.find(hwnd);
    return it != m_windows.end() ? &it->second : nullptr;
}

WindowRegistry::Window* WindowRegistry::Find(HWND hwnd)
{
    auto it = m_windows.find(hwnd);
    return it != m_windows.end() ? &it->second : nullptr;
}

} // namespace platform
