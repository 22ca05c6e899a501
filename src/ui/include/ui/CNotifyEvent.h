#pragma once
// Notification dispatch from a control to member functions of its owner:
// Fire(code, a, b) calls the handler registered for code, when there is one
// and the object is enabled.

#include "ui/UiTypes.h"

#include <map>

namespace miniskin {

class CNotifyEventCallBack {
public:
    virtual ~CNotifyEventCallBack() = default;
    virtual void Fire(UINT code, WPARAM a, LPARAM b) = 0;
    virtual WPARAM GetValue() const = 0;
    virtual void SetValue(WPARAM value) = 0;
};

template <typename Owner>
class CNotifyEvent : public CNotifyEventCallBack {
public:
    using Handler = void (Owner::*)(WPARAM a, LPARAM b);

    explicit CNotifyEvent(Owner* owner) : m_owner(owner) {}

    void Register(UINT code, Handler handler) { m_handlers[code] = handler; }
    void Enable(bool enabled) { m_enabled = enabled; }
    bool Enabled() const { return m_enabled; }

    void Fire(UINT code, WPARAM a, LPARAM b) override
    {
        if (!m_enabled || !m_owner) return;
        auto it = m_handlers.find(code);
        if (it != m_handlers.end() && it->second) (m_owner->*(it->second))(a, b);
    }
    WPARAM GetValue() const override { return m_value; }
    void SetValue(WPARAM value) override { m_value = value; }

private:
    Owner* m_owner;
    std::map<UINT, Handler> m_handlers;
    bool m_enabled = true;
    WPARAM m_value = 0;
};

} // namespace miniskin
