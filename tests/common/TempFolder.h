#pragma once
// A temporary folder removed with its contents when the helper goes, and
// whole-file text reads and writes for the files tests put in it.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace svtest {

class TempFolder {
public:
    // A new folder only this test may use (mkdtemp's contract, in std terms so
    // that it builds for Windows too); an empty path when none can be made.
    TempFolder()
    {
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "svtest-%08x", static_cast<unsigned>(random()));
            std::error_code ec;
            if (std::filesystem::create_directory(base / name, ec)) {
                std::filesystem::permissions(base / name, std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::replace, ec);
                m_path = (base / name).string();
            }
        }
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace svtest
