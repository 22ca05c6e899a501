/*
 * Records how a runtime start ended and on which port, and turns a port-taken outcome into the
 * notice shown to the user.
 */
#include "app/RuntimeStart.h"

namespace app {

void CRuntimeStart::Finish(Outcome outcome, int port)
{
    m_port = port;
    m_outcome = outcome;
}

std::wstring CRuntimeStart::Notice() const
{
    // Every outcome other than PortTaken gives an empty notice.
    return Result() == Outcome::PortTaken ? PortTakenNotice(Port()) : std::wstring();
}

std::wstring CRuntimeStart::PortTakenNotice(int port)
{
    return L"端口 " + std::to_wstring(port) + L" 已被其他程序占用，请先关闭其他的 Ollama 服务。";
}

} // namespace app
