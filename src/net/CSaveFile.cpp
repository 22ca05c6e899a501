/*
 * Writes a download into a part file and renames it onto the target when done, so the target is
 * replaced only once Commit succeeds. The descriptor opens on the first Write or Commit, which
 * also creates missing parent folders, and m_continue decides whether an existing part file is
 * kept or truncated. Discard and DeletePart remove the part file, while KeepPart only closes it so
 * a later run can resume.
 */
#include "net/CSaveFile.h"

#include "diag/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace basic_net {

static bool CreateFolderChain(const std::string& filePath)
{
    size_t slash = filePath.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    std::string folder = filePath.substr(0, slash);
    // Creates each prefix that ends at a slash, then the full folder; e.g. "/a/b/f.bin" makes "/a"
    // then "/a/b", and folders that already exist are accepted.
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        std::string part = folder.substr(0, pos);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

void CSaveFile::SetTarget(const std::string& path)
{
    Discard();
    // A new target always starts a fresh part file, whatever the previous target allowed.
    m_continue = false;
    m_target = path;
}

bool CSaveFile::Open()
{
    if (!CreateFolderChain(m_target)) {
        SVLOG("write to file error:%s (%s)", m_target.c_str(), std::strerror(errno));
        return false;
    }
    std::string part = PartPath();
    m_fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (m_continue ? 0 : O_TRUNC), 0644);
    if (m_fd < 0) {
        SVLOG("write to file error:%s (%s)", part.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool CSaveFile::Write(int64_t offset, const char* data, size_t length)
{
    if (m_fd < 0 && !Open())
        return false;
    while (length > 0) {
        // pwrite writes at the given offset without moving a file position, so segments can arrive
        // in any order; EINTR retries and short writes loop on the rest.
        ssize_t written = ::pwrite(m_fd, data, length, offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            SVLOG("write to file error:%s (%s)", PartPath().c_str(), written < 0 ? std::strerror(errno) : "short write");
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
        offset += written;
    }
    return true;
}

bool CSaveFile::Commit()
{
    if (m_fd < 0 && !Open())
        return false;
    // A Commit with no prior Write still opens the part file, so the target ends up empty.
    bool ok = ::close(m_fd) == 0;
    m_fd = -1;
    std::string part = PartPath();
    if (ok)
        ok = ::rename(part.c_str(), m_target.c_str()) == 0;
    // On a close or rename failure the part file is removed, so a failed commit leaves no partial
    // data behind.
    if (!ok) {
        SVLOG("write to file error:%s (%s)", m_target.c_str(), std::strerror(errno));
        ::unlink(part.c_str());
    }
    return ok;
}

void CSaveFile::Discard()
{
    // With no open descriptor nothing happens, so a part file left by KeepPart survives Discard;
    // DeletePart removes it either way.
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(PartPath().c_str());
}

void CSaveFile::KeepPart()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_continue = false;
}

void CSaveFile::DeletePart()
{
    KeepPart();
    if (!m_target.empty())
        ::unlink(PartPath().c_str());
}

void CSaveFile::Clear()
{
    Discard();
    m_continue = false;
    m_target.clear();
}

} // namespace basic_net
