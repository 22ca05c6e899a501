#pragma once

namespace basic_net {

// The manager's side of the event protocol: called on the worker thread with
// NET_DATA, NET_HEADER, NET_PROGRESS or NET_FINISH and the param given to AddHandle.
class INetMgrCallback {
public:
    virtual int OnEvent(int type, void* info, void* param) = 0;

protected:
    ~INetMgrCallback() = default;
};

} // namespace basic_net
