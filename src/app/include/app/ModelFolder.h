#pragma once
// The models stored in a runtime's model folder, named as the runtime lists
// them, read from the folder itself. Used when the runtime cannot be asked
// (another program holds its port): what is on disk is installed.
//
// A model is a manifest file manifests/<registry>/<namespace>/<model>/<tag>:
//   registry.ollama.ai/library/<model>/<tag>   ->  <model>:<tag>
//   registry.ollama.ai/<namespace>/...         ->  <namespace>/<model>:<tag>
//   <registry>/<namespace>/...                 ->  <registry>/<namespace>/<model>:<tag>

#include <string>
#include <vector>

namespace app {

class CModelFolder {
public:
    static std::vector<std::string> Names(const std::wstring& folder);
    // The names one per line: a text the installed check can search as it
    // searches the runtime's answer.
    static std::string NameList(const std::wstring& folder);
};

} // namespace app
