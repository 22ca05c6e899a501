#pragma once
// The desktop portal's folder chooser (Linux): org.freedesktop.portal.FileChooser
// on the session bus. The desktop draws the dialog in its own look (GNOME, KDE,
// sandboxed or not); we only ask and wait.
//
// One request, run to its end on the calling thread (a worker: the user takes
// his time):
//   - connect to the session bus (a private connection, closed afterwards);
//   - listen for org.freedesktop.portal.Request.Response on the request path
//     the portal will use (made from our name and a handle_token), before asking,
//     so that a fast answer is not lost;
//   - call OpenFile(parent_window, title, {handle_token, modal, directory});
//   - wait for Response: 0 with "uris" is the folder (a file:// URI, decoded),
//     1 is the user's cancel; 2, an error, the portal leaving the bus or the
//     bus closing mean the portal could not ask (NoChooser: the next chooser
//     is tried).
// No bus, no portal on it or a portal without a file chooser answer NoChooser
// at once.

#include "app/FolderChooser.h"

#include <string>

namespace app {

class CPortalFolderChooser {
public:
    struct Request {
        std::string busAddress;    // a D-Bus address; empty: no session bus
        std::string parentWindow;  // "x11:<id in hex>", or empty when unknown
        std::wstring title;
    };

    // The session bus this program would use: $DBUS_SESSION_BUS_ADDRESS, else
    // the bus socket in $XDG_RUNTIME_DIR; empty when there is none. Never
    // starts a bus (no autolaunch just to show a folder chooser).
    static std::string SessionBusAddress();
    static FolderAnswer Ask(const Request& request);
    // The local folder of a file:// URI (percent-decoded, trailing separators
    // removed); empty for any other URI.
    static std::wstring FolderOfUri(const std::string& uri);
};

} // namespace app
