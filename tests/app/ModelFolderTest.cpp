/*
 * Checks that CModelFolder names each manifest file under
 * manifests/<registry>/<namespace>/<model>/<tag> the way the runtime lists it. Names returns the
 * names as a vector, and NameList returns one string in which each name is followed by a newline.
 * The trees are built on disk inside a TempFolder. Missing folders and unreadable manifest folders
 * both yield no models.
 */
#include "app/ModelFolder.h"

#include "common/TempFolder.h"
#include "support/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// CModelFolder takes wide paths, so UTF-8 test paths are converted first.
std::wstring Wide(const std::string& text) { return util::MultiByteToWide(text, util::CP_UTF8); }

} // namespace

// Each manifest under manifests/<registry>/<namespace>/<model>/<tag> is one
// model, named as the runtime lists it; anything else in the tree is not.
TEST(ModelFolderTest, NamesTheStoredModelsAsTheRuntimeListsThem)
{
    svtest::TempFolder folder;
    // The space in the folder name checks that paths containing spaces are handled.
    const fs::path models = fs::path(folder.Path()) / "models with space";
    struct Case {
        const char* manifest;   // under manifests/, empty: a folder only
        const char* name;       // "" when it is no model
    } cases[] = {
        { "registry.ollama.ai/library/seravon-r1/1.5b", "seravon-r1:1.5b" },
        { "registry.ollama.ai/library/tiny/latest", "tiny:latest" },
        { "registry.ollama.ai/team/coder/7b", "team/coder:7b" },
        { "models.example.com/lab/embed/v2", "models.example.com/lab/embed:v2" },
        { "registry.ollama.ai/library/stray-file", "" },   // a file where a model folder belongs
        { "registry.ollama.ai/library/empty/", "" },       // a model folder without a tag
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        const fs::path path = models / "manifests" / c.manifest;
        // A manifest path ending in "/" has an empty filename, so only the folder is created. For
        // example, "empty/" becomes a model folder with no tag file.
        if (path.filename().empty()) {
            fs::create_directories(path);
            continue;
        }
        fs::create_directories(path.parent_path());
        // Names come from the path alone, so "{}" is enough content.
        std::ofstream(path) << "{}";
        if (*c.name)
            expected.push_back(c.name);
    }
    // A blobs folder with a file in it sits beside manifests and must not show up as a model.
    fs::create_directories(models / "blobs");
    std::ofstream(models / "blobs" / "sha256-00") << "x";

    std::vector<std::string> names = app::CModelFolder::Names(Wide(models.string()));
    // The order Names returns is not checked, so both sides are sorted before comparing.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    const std::string list = app::CModelFolder::NameList(Wide(models.string()));
    for (const std::string& name : expected)
        EXPECT_NE(list.find(name + "\n"), std::string::npos) << name;
}

TEST(ModelFolderTest, MissingOrUnreadableFolderHoldsNoModels)
{
    svtest::TempFolder folder;
    EXPECT_TRUE(app::CModelFolder::Names(Wide(folder.Path() + "/absent")).empty());
    EXPECT_EQ(app::CModelFolder::NameList(Wide(folder.Path() + "/absent")), "");
    const fs::path manifests = fs::path(folder.Path()) / "locked/manifests/registry.ollama.ai/library/m";
    fs::create_directories(manifests);
    std::ofstream(manifests / "1b") << "{}";
    // With every permission removed, the manifests folder cannot be read, and it must yield no
    // models rather than an error.
    fs::permissions(fs::path(folder.Path()) / "locked/manifests", fs::perms::none);
    // Root ignores permission bits, so this check only runs for other users.
    if (geteuid() != 0) {
        EXPECT_TRUE(app::CModelFolder::Names(Wide(folder.Path() + "/locked")).empty());
    }
    // Once permissions are restored, the same tree yields "m:1b". This shows the earlier empty
    // result came from the lock and not from the layout.
    fs::permissions(fs::path(folder.Path()) / "locked/manifests", fs::perms::owner_all);
    EXPECT_EQ(app::CModelFolder::Names(Wide(folder.Path() + "/locked")), std::vector<std::string>{"m:1b"});
}
