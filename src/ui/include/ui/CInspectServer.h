#pragma once
// Serves the inspection stream of one host window on a local socket, so that
// tools and end-to-end tests can read the control tree:
//   path:     <runtime dir>/svassistant-ui-<pid>-<window handle>.sock
//   request:  the client writes the mode as a 4-byte little-endian number
//   reply:    u32 dwData (1), u32 byte count, the bytes; or the connection is
//             closed without a byte when the window answers 0 (unknown mode,
//             no tree).
// A listener thread accepts connections and only posts them to the window;
// the tree is read on the UI thread, where the window answers the registered
// inspection message exactly as it would for any other tool window.

#include "ui/UiTypes.h"

#include <atomic>
#include <string>
#include <thread>

namespace miniskin {

class CInspectServer {
public:
    // The message the listener posts to the host: wParam mode, lParam socket.
    static constexpr UINT kRequestMessage = 0x8000 + 0x5F0;

    CInspectServer();
    ~CInspectServer();
    bool Start(HWND host);
    void Stop();
    // On the UI thread, for kRequestMessage: asks the host and writes the reply.
    void Serve(WPARAM mode, int socket);
    const std::string& Path() const { return m_path; }
    static std::string PathFor(HWND host);

private:
    void AcceptLoop();
    LRESULT ToolProc(UINT msg, WPARAM wParam, LPARAM lParam);

    HWND m_host = nullptr;
    HWND m_tool = nullptr;
    int m_listen = -1;
    int m_stopPipe[2] = {-1, -1};   // written once to end the listener
    int m_reply = -1;
    std::string m_path;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
};

} // namespace miniskin
