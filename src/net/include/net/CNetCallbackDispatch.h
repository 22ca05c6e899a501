#pragma once
// Binds a caller's member function to a request:
//   m_dispatch.Set([this](basic_net::NetCallbackType t, void* info, void* p) { NetCallback(t, info, p); });
//   client->Request(url, &m_dispatch, nullptr, 10000);

#include "net/INetUserCallback.h"

#include <functional>
#include <utility>

namespace basic_net {

class CNetCallbackDispatch : public INetUserCallback {
public:
    using Handler = std::function<void(NetCallbackType, void*, void*)>;

    CNetCallbackDispatch() = default;
    explicit CNetCallbackDispatch(Handler handler) : m_handler(std::move(handler)) {}

    void Set(Handler handler) { m_handler = std::move(handler); }
    void Clear() { m_handler = nullptr; }
    bool IsSet() const { return static_cast<bool>(m_handler); }

    // Calls the bound handler; does nothing when none is bound.
    void OnCallback(NetCallbackType type, void* info, void* userParam) override
    {
        if (m_handler)
            m_handler(type, info, userParam);
    }

private:
    Handler m_handler;
};

} // namespace basic_net
