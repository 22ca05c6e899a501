#pragma once
// What one runtime start found, for the windows that only show it. The start's
// worker fills it in before it posts WM_LLMS_STARTED, so the window that gets
// the message reads the final outcome.
//
//   Pending    the worker has not finished
//   Started    the runtime was started for the model folder
//   PortTaken  something that is not ours already answered on the runtime's
//              port after our runtimes were ended: a runtime started now could
//              not listen, and the one answering does not serve our models

#include <atomic>
#include <string>

namespace app {

class CRuntimeStart {
public:
    enum class Outcome { Pending, Started, PortTaken };

    Outcome Result() const { return m_outcome.load(); }
    int Port() const { return m_port.load(); }
    void Finish(Outcome outcome, int port);

    // What the user is told when the port is taken; empty otherwise.
    std::wstring Notice() const;
    static std::wstring PortTakenNotice(int port);

private:
    std::atomic<Outcome> m_outcome{Outcome::Pending};
    std::atomic<int> m_port{0};
};

} // namespace app
