#pragma once
// The running instance's doorbell. The first instance of a program listens
// under a name; a later start that finds it running rings, and the first
// instance gets a message posted to the window it named, on its own UI thread,
// so that it can bring that window to the front.
//
//   first instance:  InstanceDoorbell bell(name); bell.Listen(mainWindow, WM_SOMETHING);
//   later start:     InstanceDoorbell(name).Ring();   // true: the running one heard it
//
// Linux: a Unix stream socket "<name>.bell" in the runtime folder, served by
// a thread of its own that posts the message for every ring and answers it.
// On Windows the first instance's window can be found by its class and
// caption: Listen only remembers the message, and Ring posts it to that
// window (after allowing it to take the foreground).

#include "platform/WinTypes.h"

#include <memory>
#include <string>

namespace platform {

class InstanceDoorbell {
public:
    // How long Ring waits for the running instance to answer.
    static constexpr unsigned kAnswerMs = 3000;

    explicit InstanceDoorbell(std::string name);
    // Stops listening.
    ~InstanceDoorbell();
    InstanceDoorbell(const InstanceDoorbell&) = delete;
    InstanceDoorbell& operator=(const InstanceDoorbell&) = delete;

    // Only the first instance may listen (the single-instance lock decides
    // which one that is). False when the bell cannot be set up.
    bool Listen(HWND window, UINT message);
    void StopListening();
    // True when a listening instance took the ring.
    bool Ring() const;
    // Where the bell is (the socket's path on Linux).
    const std::string& Place() const { return m_place; }

private:
    struct Listener;
    std::string m_place;
    std::unique_ptr<Listener> m_listener;
};

} // namespace platform
