#pragma once
// An asynchronous event queue per window: PostEvent (from any thread) hands a
// record to a hidden message window; on the UI thread the record is unpacked,
// the hooks and the active listeners see it, and the callback runs when a
// listener took the event.

#include "ui/UiTypes.h"

#include <functional>
#include <vector>

namespace miniskin {

class IEventListener {
public:
    virtual ~IEventListener() = default;
    virtual bool IsActive() const = 0;
    // Return true when the event was taken.
    virtual bool OnEvent(UINT eventId, WPARAM a, LPARAM b) = 0;
};

class CEventLogic {
public:
    using Callback = std::function<void(UINT eventId, WPARAM a, LPARAM b)>;
    static constexpr UINT kEventMessage = platform::WM_USER + 0x3E9;

    CEventLogic();
    virtual ~CEventLogic();

    // Creates the event window once.
    bool Create();
    void DestroyEventWindow();
    HWND EventWindow() const { return m_eventWindow; }
    bool PostEvent(UINT eventId, WPARAM a, LPARAM b, Callback callback);
    void AddListener(IEventListener* listener);
    void RemoveListener(IEventListener* listener);

    virtual void OnEventBegin(UINT eventId, WPARAM a, LPARAM b);
    virtual void OnEventEnd(UINT eventId, WPARAM a, LPARAM b);
    virtual void OnTimer(UINT_PTR timerId);

private:
    struct Record {
        WPARAM a;
        LPARAM b;
        Callback callback;
    };
    LRESULT EventWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND m_eventWindow = nullptr;
    std::vector<IEventListener*> m_listeners;
};

} // namespace miniskin
