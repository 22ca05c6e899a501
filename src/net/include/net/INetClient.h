#pragma once

namespace basic_net {

// Anything a net manager creates and owns on behalf of a caller.
class INetClient {
public:
    virtual ~INetClient() = default;
};

} // namespace basic_net
