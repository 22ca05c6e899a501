#pragma once

#include "net/NetTypes.h"

namespace basic_net {

// What a caller passes to a request. Called on the thread that started the request.
class INetUserCallback {
public:
    virtual void OnCallback(NetCallbackType type, void* info, void* userParam) = 0;
    virtual ~INetUserCallback() = default;
};

} // namespace basic_net
