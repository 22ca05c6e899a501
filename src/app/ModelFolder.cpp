/*
 * Lists the models stored under a folder's "manifests" tree, which is read four levels deep as
 * registry, namespace and model folders, then tag files. Each tag file becomes one name of the
 * form "model:tag". The namespace is prefixed when it is not "library", and both registry and
 * namespace are prefixed when the registry differs. NameList joins the names, ending each with a
 * newline.
 */
#include "app/ModelFolder.h"

#include "support/SysUtils.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace app {

namespace {

std::vector<fs::path> Entries(const fs::path& folder, bool folders)
{
    std::vector<fs::path> found;
    std::error_code error;
    // A missing or unreadable folder gives no entries instead of failing, and iteration stops at
    // the first error.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        // An entry whose type cannot be read counts as neither kind and is skipped.
        if (folders ? it->is_directory(typeError) : it->is_regular_file(typeError))
            found.push_back(it->path());
    }
    // Sorting makes the order independent of the file system, so names come out grouped by
    // registry, then namespace, then model.
    std::sort(found.begin(), found.end());
    return found;
}

std::string ListedName(const std::string& registry, const std::string& space, const std::string& model,
                       const std::string& tag)
{
    std::string prefix;
    // For example, "registry.ollama.ai", "library", "llama3", "latest" gives "llama3:latest", and
    // the namespace "user" gives "user/llama3:latest".
    if (registry != "registry.ollama.ai")
        prefix = registry + "/" + space + "/";
    else if (space != "library")
        prefix = space + "/";
    return prefix + model + ":" + tag;
}

} // namespace

std::vector<std::string> CModelFolder::Names(const std::wstring& folder)
{
    const fs::path manifests = fs::path(util::WideToMultiByte(folder, util::CP_UTF8)) / "manifests";
    std::vector<std::string> names;
    for (const fs::path& registry : Entries(manifests, true))
        for (const fs::path& space : Entries(registry, true))
            for (const fs::path& model : Entries(space, true))
                for (const fs::path& tag : Entries(model, false))
                    names.push_back(ListedName(registry.filename().string(), space.filename().string(),
                                               model.filename().string(), tag.filename().string()));
    return names;
}

std::string CModelFolder::NameList(const std::wstring& folder)
{
    std::string text;
    for (const std::string& name : Names(folder))
        text += name + "\n";
    return text;
}

} // namespace app
