/*
 * Starts the chat client as a detached process, with the executable's own folder as its working
 * folder. It returns false when the file is missing or the process cannot start, and logs each
 * outcome.
 */
#include "app/ChatClientLauncher.h"

#include "diag/Log.h"
#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "support/SysUtils.h"

namespace app {

bool CDesktopChatClientLauncher::Launch(const std::wstring& path)
{
    if (!util::IsFileExist(path.c_str())) {
        SVLOGW(L"ChatClient Launch: %s is not there", path.c_str());
        return false;
    }
    const std::string file = util::WideToMultiByte(path, util::CP_UTF8);
    platform::ChildOptions options;
    // The quoted path is the whole command line, so the client gets no arguments.
    options.commandLine = platform::CommandLine::Quote(file);
    options.currentDir = util::WideToMultiByte(util::GetParentDir(path), util::CP_UTF8);
    options.detached = true;   // no job: the client outlives the wizard
    platform::ChildProcess client;
    if (!client.Start(options)) {
        SVLOGW(L"ChatClient Launch: %s could not be started (error %d)", path.c_str(), client.LastError());
        return false;
    }
    SVLOGW(L"ChatClient Launch: started %s", path.c_str());
    return true;
}

} // namespace app
