#pragma once
// Small file systems for one child process: a full disk and a read-only
// folder, made real with tmpfs mounts that only the child (and what it
// starts) sees. The child leaves the machine's mounts alone: it enters a
// mount namespace of its own first (as root directly, otherwise inside a user
// namespace where it is root), so nothing is left mounted when it ends.
//
//   svtest::TmpfsMount full{folder, 4 << 20, false};
//   if (!svtest::PrivateMountsWork()) GTEST_SKIP() << svtest::kNoPrivateMounts;
//   pid = fork(); if (pid == 0) { if (!svtest::EnterPrivateMounts({full})) _exit(125); exec... }
//
// Files the child wrote there are read from outside through
// /proc/<pid>/root/<path> while it runs (ViewOf).

#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace svtest {

struct TmpfsMount {
    std::string folder;   // an existing folder to cover
    unsigned long long bytes = 0;
    bool readOnly = false;
};

inline constexpr const char* kNoPrivateMounts =
    "no private tmpfs can be mounted here (needs root, or user namespaces)";

namespace detail {

inline bool WriteWhole(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

} // namespace detail

// Call in a child just after fork (one thread): enters a private mount
// namespace and mounts each tmpfs. False when that is not allowed here.
inline bool EnterPrivateMounts(const std::vector<TmpfsMount>& mounts)
{
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return false;
    } else {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        detail::WriteWhole("/proc/self/setgroups", "deny");
        if (!detail::WriteWhole("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !detail::WriteWhole("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    for (const TmpfsMount& m : mounts) {
        const std::string options = "size=" + std::to_string(m.bytes) + ",mode=0755";
        const unsigned long flags = m.readOnly ? MS_RDONLY : 0;
        if (::mount("tmpfs", m.folder.c_str(), "tmpfs", flags, options.c_str()) != 0)
            return false;
    }
    return true;
}

// Whether a child may do it on this machine (tried once in a throwaway child).
inline bool PrivateMountsWork()
{
    static const int works = [] {
        char folder[] = "/tmp/private-mount-probe-XXXXXX";
        if (::mkdtemp(folder) == nullptr)
            return 0;
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(EnterPrivateMounts({{folder, 1 << 20, false}}) ? 0 : 1);
        int status = 0;
        const bool ok = pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        ::rmdir(folder);
        return ok ? 1 : 0;
    }();
    return works == 1;
}

// Where a path that process pid sees is seen from here.
inline std::string ViewOf(pid_t pid, const std::string& path)
{
    return "/proc/" + std::to_string(pid) + "/root" + path;
}

} // namespace svtest
