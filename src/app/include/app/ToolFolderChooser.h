#pragma once
// A folder chooser program run to its end (Linux): zenity, kdialog or the
// command line a test names. It prints the chosen folder on its first line and
// ends with 0; any other end means the user cancelled.

#include "app/FolderChooser.h"

#include <string>

namespace app {

class CToolFolderChooser {
public:
    // The command line of the first chooser program found (zenity, then
    // kdialog) for title; empty when neither is installed.
    static std::string CommandLineFor(const std::wstring& title);
    // Runs the command line on the calling thread. Chosen with the folder it
    // printed (absolute, trailing separators removed), Cancelled when it ended
    // otherwise or printed no absolute folder, NoChooser when it could not start.
    static FolderAnswer Run(const std::string& commandLine);
};

} // namespace app
