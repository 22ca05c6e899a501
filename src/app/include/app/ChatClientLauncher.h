#pragma once
// Opens the chat client at the end of the wizard: an interface, the desktop
// launcher behind it, and a recording one for tests.
//
// The desktop launcher starts <folder>Chatbox/Chatbox detached: in a session
// of its own and outside the wizard's job, so that it outlives the wizard
// (which closes right after), with the client's own folder as its current folder.

#include <string>
#include <vector>

namespace app {

class IChatClientLauncher {
public:
    virtual ~IChatClientLauncher() = default;
    // Starts the chat client at path and returns at once; false when it could not be started.
    virtual bool Launch(const std::wstring& path) = 0;
};

class CDesktopChatClientLauncher : public IChatClientLauncher {
public:
    bool Launch(const std::wstring& path) override;
};

// Records every launch and answers with a set result; for tests.
class CRecordingChatClientLauncher : public IChatClientLauncher {
public:
    explicit CRecordingChatClientLauncher(bool result = true) : m_result(result) {}

    bool Launch(const std::wstring& path) override
    {
        m_launched.push_back(path);
        return m_result;
    }
    const std::vector<std::wstring>& Launched() const { return m_launched; }

private:
    bool m_result;
    std::vector<std::wstring> m_launched;
};

} // namespace app
