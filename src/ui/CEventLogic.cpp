/*
 * Queues events through a window handle of its own, so listeners handle them later on the event
 * loop. PostEvent allocates a record and posts its pointer; EventWindowProc takes ownership, calls
 * OnEventBegin, offers the event to listeners, calls OnEventEnd, then the callback. PostEvent
 * fails until Create has succeeded.
 */
#include "ui/CEventLogic.h"

#include "platform/EventLoop.h"

#include <algorithm>
#include <memory>

namespace miniskin {

CEventLogic::CEventLogic() = default;

CEventLogic::~CEventLogic() { DestroyEventWindow(); }

bool CEventLogic::Create()
{
    if (m_eventWindow) return true;
    m_eventWindow = platform::CreateWindowHandle(
        [this](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return EventWindowProc(hwnd, msg, wParam, lParam); });
    return m_eventWindow != nullptr;
}

void CEventLogic::DestroyEventWindow()
{
    if (!m_eventWindow) return;
    // The member is cleared before destroying, so a re-entrant call sees no window.
    HWND window = m_eventWindow;
    m_eventWindow = nullptr;
    platform::DestroyWindow(window);
}

bool CEventLogic::PostEvent(UINT eventId, WPARAM a, LPARAM b, Callback callback)
{
    if (!m_eventWindow) return false;
    auto* record = new Record{a, b, std::move(callback)};
    // If the post fails, nothing will ever receive the record, so it is freed here.
    if (!platform::PostMessage(m_eventWindow, kEventMessage, eventId, reinterpret_cast<LPARAM>(record))) {
        delete record;
        return false;
    }
    return true;
}

void CEventLogic::AddListener(IEventListener* listener)
{
    // Null and repeated listeners are ignored.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void CEventLogic::RemoveListener(IEventListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CEventLogic::OnEventBegin(UINT, WPARAM, LPARAM) {}
void CEventLogic::OnEventEnd(UINT, WPARAM, LPARAM) {}
void CEventLogic::OnTimer(UINT_PTR) {}

LRESULT CEventLogic::EventWindowProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kEventMessage) {
        // The record is freed when this handler returns, whatever the listeners do.
        std::unique_ptr<Record> record(reinterpret_cast<Record*>(lParam));
        if (!record) return 0;
        const UINT eventId = UINT(wParam);
        OnEventBegin(eventId, record->a, record->b);
        bool taken = false;
        // Copied so listeners can add or remove listeners while the event is delivered.
        const std::vector<IEventListener*> listeners = m_listeners;
        for (IEventListener* listener : listeners)
            if (listener->IsActive() && listener->OnEvent(eventId, record->a, record->b)) taken = true;
        OnEventEnd(eventId, record->a, record->b);
        // The callback runs after OnEventEnd, and only if some listener took the event.
        if (taken && record->callback) record->callback(eventId, record->a, record->b);
        return 0;
    }
    if (msg == platform::WM_TIMER) OnTimer(wParam);
    return 0;
}

} // namespace miniskin
