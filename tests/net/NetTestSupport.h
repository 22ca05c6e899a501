#pragma once
// Helpers for tests that run requests: a callback recorder and a message pump
// for the requesting thread.

#include "common/PumpUntil.h"
#include "net/CNetCallbackDispatch.h"
#include "net/IHttpClient.h"
#include "net/NetTypes.h"
#include "platform/EventLoop.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace nettest {

// The loop helpers every test of the UI thread shares.
using svtest::DeliverPosted;
using svtest::PumpFor;
using svtest::PumpUntil;

// Copies of what the callbacks delivered, taken during the callbacks.
struct Outcome {
    int finishes = 0;
    int progresses = 0;
    basic_net::NetFinishInfo finish;
    std::string data;           // finish->data, when given
    bool hasData = false;
    std::string header;         // finish->header
    std::wstring filePath;
    platform::DWORD finishThread = 0;
    std::vector<basic_net::NetProgressInfo> progress;
    std::vector<platform::DWORD> progressThreads;
    void* userParam = nullptr;
};

class Recorder {
public:
    Recorder()
    {
        dispatch.Set([this](basic_net::NetCallbackType type, void* info, void* userParam) {
            OnCallback(type, info, userParam);
        });
    }

    bool WaitFinish(int timeoutMs = 60000)
    {
        return PumpUntil([this] { return out.finishes > 0; }, timeoutMs);
    }

    basic_net::CNetCallbackDispatch dispatch;
    Outcome out;
    // Runs inside the finish callback, after the outcome is recorded.
    std::function<void(const basic_net::NetFinishInfo&)> onFinish;

private:
    void OnCallback(basic_net::NetCallbackType type, void* info, void* userParam)
    {
        out.userParam = userParam;
        if (type == basic_net::NET_PROGRESS) {
            ++out.progresses;
            out.progress.push_back(*static_cast<basic_net::NetProgressInfo*>(info));
            out.progressThreads.push_back(platform::GetCurrentThreadId());
            return;
        }
        if (type != basic_net::NET_FINISH)
            return;
        auto* finish = static_cast<basic_net::NetFinishInfo*>(info);
        ++out.finishes;
        out.finish = *finish;
        out.hasData = finish->data != nullptr;
        if (finish->data)
            out.data.assign(finish->data, finish->size);
        if (finish->header)
            out.header.assign(finish->header, finish->headerSize);
        out.filePath = finish->filePath ? finish->filePath : L"";
        out.finishThread = platform::GetCurrentThreadId();
        if (onFinish)
            onFinish(*finish);
    }
};

} // namespace nettest
