#include "platform/AtomicFile.h"

#include "FileOps.h"
#include "ModeFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t wrote = write(fd, data.data() + done, data.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

bool SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// A link is replaced through to the file it names, not turned into a file.
std::string ResolveLink(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The process's umask, from /proc (setting it to read it would race with
// other threads creating files); 022 when the kernel does not show it.
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
    return 022;
}

} // namespace

bool AtomicFile::Replace(const std::string& path, const std::string& data, FileAccess access, std::string& error)
{
    const std::string target = ResolveLink(path);
    struct stat existing;
    const bool hadFile = stat(target.c_str(), &existing) == 0;
    if (hadFile && S_ISDIR(existing.st_mode)) {
        error = target + ": is a folder";
        return false;
    }
    mode_t mode = 0666 & ~CurrentUmask();
    if (access == FileAccess::OwnerOnly)
        mode = 0600;
    else if (access == FileAccess::KeepExisting && hadFile)
        mode = existing.st_mode & 07777;
    return modefile::Replace(target, data, mode, error);
}

bool modefile::Replace(const std::string& path, const std::string& data, mode_t mode, std::string& error)
{
    // Unique per process and call, so threads and processes never share a temp file.
    static std::atomic<unsigned> counter{0};
    const std::string temp = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(++counter);

    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        error = temp + ": " + std::strerror(errno);
        return false;
    }
    const bool written = WriteAll(fd, data) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    const int writeErrno = errno;
    if (close(fd) != 0 || !written) {
        error = temp + ": " + std::strerror(written ? errno : writeErrno);
        unlink(temp.c_str());
        return false;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    // The new contents are in place; a failed folder sync only weakens the
    // guarantee after a power cut, so it is not reported as a failed write.
    SyncFolder(fileops::ParentFolder(path));
    return true;
}

} // namespace platform
