#pragma once
// Points the settings store and the XDG folders of the whole test program at
// folders of its own (made once, as a global), so that no test reads or writes
// the user's.

#include "common/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace svtest {

struct IsolatedEnvironment {
    IsolatedEnvironment()
    {
        for (const char* name : {"SVASSISTANT_REGISTRY", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"}) {
            const std::string path = m_root.Path() + "/" + name;
            std::filesystem::create_directories(path);
            ::setenv(name, path.c_str(), 1);
        }
    }
    TempFolder m_root;
};

} // namespace svtest
