#pragma once
// The process-wide tables behind window handles: which loop (thread) owns each
// window and which procedure drives it, which loop each thread has, and the
// registered message names. Any thread may ask; one mutex guards everything,
// and no call runs foreign code while holding it.

#include "platform/WinTypes.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace platform {

class EventLoop;

class WindowRegistry {
public:
    // Never destroyed: other threads may still post while the process exits.
    static WindowRegistry& Instance();

    HWND Add(std::shared_ptr<EventLoop> loop, DWORD threadId, WNDPROC proc);
    void Remove(HWND hwnd);
    bool Contains(HWND hwnd) const;
    // 0 / null for an unknown handle.
    DWORD ThreadOf(HWND hwnd) const;
    std::shared_ptr<EventLoop> LoopOf(HWND hwnd) const;
    // A shared copy, so a procedure replaced while it runs stays alive.
    std::shared_ptr<const WNDPROC> ProcOf(HWND hwnd) const;
    WNDPROC ReplaceProc(HWND hwnd, WNDPROC proc);
    LONG_PTR SetUserData(HWND hwnd, LONG_PTR value);
    LONG_PTR UserData(HWND hwnd) const;
    // Marks the window as being destroyed by its owner; false when it is not a
    // window of threadId or is already being destroyed.
    bool BeginDestroy(HWND hwnd, DWORD threadId);

    void AddThread(DWORD threadId, std::shared_ptr<EventLoop> loop);
    void RemoveThread(DWORD threadId, const EventLoop* loop);
    std::shared_ptr<EventLoop> LoopOfThread(DWORD threadId) const;

    UINT RegisterMessageName(const std::string& name);

private:
    WindowRegistry() = default;

    struct Window {
        std::shared_ptr<EventLoop> loop;
        DWORD threadId = 0;
        std::shared_ptr<const WNDPROC> proc;
        LONG_PTR userData = 0;
        bool destroying = false;
    };

    const Window* Find(HWND hwnd) const;
    Window* Find(HWND hwnd);

    mutable std::mutex m_mutex;
    uintptr_t m_nextHandle = 0x10000;
    std::unordered_map<HWND, Window> m_windows;
    std::unordered_map<DWORD, std::shared_ptr<EventLoop>> m_threadLoops;
    std::map<std::string, UINT> m_messageNames; // keys in lower case
};

} // namespace platform
