/*
 * Plain POSIX helpers with no shared state: ReadWholeFile pulls a file into memory in 16 KiB reads
 * under an optional size cap, MakeDirs creates a folder and its missing parents, and ParentFolder
 * cuts a path at its last slash. Each reports failure through its return value and, where it has
 * one, the error string.
 */
#include "FileOps.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fileops {

ReadStatus ReadWholeFile(const std::string& path, std::string& out, std::string& error, size_t maxSize)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file counts as Missing, and it leaves error untouched; any other open
        // failure, such as a permission error, is Failed.
        if (errno == ENOENT)
            return ReadStatus::Missing;
        error = std::strerror(errno);
        return ReadStatus::Failed;
    }
    std::string data;
    char buffer[16384];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::strerror(errno);
            close(fd);
            return ReadStatus::Failed;
        }
        if (got == 0)
            break;
        data.append(buffer, static_cast<size_t>(got));
        // The cap is checked after each append, so a file of exactly maxSize bytes is accepted and
        // one byte more fails; out is left as it was on every failure.
        if (data.size() > maxSize) {
            error = "larger than " + std::to_string(maxSize) + " bytes";
            close(fd);
            return ReadStatus::Failed;
        }
    }
    close(fd);
    out = std::move(data);
    return ReadStatus::Ok;
}

bool MakeDirs(const std::string& folder, mode_t mode, std::string& error)
{
    if (folder.empty()) {
        error = "empty folder name";
        return false;
    }
    // Create each level in turn; an existing level (EEXIST) is fine as long
    // as it really is a folder, which the final stat checks.
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        // For "/a/b" the levels "/a" and "/a/b" are made in turn; starting at 1 means "/" itself
        // is never passed to mkdir.
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        const std::string level = folder.substr(0, pos);
        if (mkdir(level.c_str(), mode) != 0 && errno != EEXIST) {
            error = level + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = folder + ": not a folder";
        return false;
    }
    return true;
}

std::string ParentFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // "/a" has its slash at 0, and its parent is the root rather than an empty string.
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace platform::fileops
