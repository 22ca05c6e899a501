/*
 * Small file helpers for the service: a whole-file atomic replace that first creates the parent
 * folders, plus remove and exists checks that report any error as false instead of throwing.
 */
#include "service/FileReplace.h"

#include "platform/AtomicFile.h"

#include <filesystem>

namespace service {

bool ReplaceFileAtomically(const std::string& path, const std::string& bytes)
{
    if (path.empty())
        return false;
    std::error_code ec;
    // Errors here are ignored; if the folder is still missing, the replace below returns false.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::string error;
    return platform::AtomicFile::Replace(path, bytes, platform::FileAccess::OwnerOnly, error);
}

bool RemoveFile(const std::string& path)
{
    std::error_code ec;
    // A directory is never removed, only a file.
    return !path.empty() && !std::filesystem::is_directory(path, ec) && std::filesystem::remove(path, ec);
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

} // namespace service
