/*
 * Finds the per-user data, config and state folders by the XDG base directory rules, and also the
 * temporary folder, the runtime folder and the running executable's path. XdgDir takes an absolute
 * environment variable first, or else the home folder plus a default relative part. HomeDir takes
 * HOME first, or else the password database. Every folder comes back with a trailing slash, or
 * empty when no folder can be found.
 */
#include "platform/KnownFolders.h"

#include <cstdlib>
#include <limits.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Adds '/' only when it is missing, so callers can append file names directly. An empty string
// stays empty, so "no folder" never turns into the root "/".
std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// The variable's value when it is an absolute path; the XDG base directory
// rules say a relative value is invalid and must be ignored.
std::string AbsoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (value && value[0] == '/')
        return value;
    return {};
}

std::string HomeDir()
{
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty())
        return home;
    // No usable HOME: ask the password database, as the XDG tools do.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system sets no limit; 16384 bytes is used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    // A return of 0 with found left null means the uid has no entry. A relative pw_dir is
    // rejected, just as a relative HOME is.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

// With XDG_CONFIG_HOME unset and HOME="/home/u", this gives "/home/u/.config/"; with
// XDG_CONFIG_HOME="/x/cfg" it gives "/x/cfg/".
std::string XdgDir(const char* variable, const char* homeRelativeDefault)
{
    std::string folder = AbsoluteEnv(variable);
    if (folder.empty()) {
        const std::string home = HomeDir();
        if (home.empty())
            return {};
        // WithSlash keeps HOME="/" from becoming "//.config".
        folder = WithSlash(home) + homeRelativeDefault;
    }
    return WithSlash(folder);
}

} // namespace

std::string LocalAppDataDir()
{
    return XdgDir("XDG_DATA_HOME", ".local/share");
}

std::string AppDataDir()
{
    return XdgDir("XDG_CONFIG_HOME", ".config");
}

std::string CommonAppDataDir()
{
    return XdgDir("XDG_STATE_HOME", ".local/state");
}

std::string TempDir()
{
    const std::string folder = AbsoluteEnv("TMPDIR");
    return WithSlash(folder.empty() ? std::string("/tmp") : folder);
}

std::string RuntimeDir()
{
    const std::string folder = AbsoluteEnv("XDG_RUNTIME_DIR");
    // Without a usable runtime variable, the temporary folder is used, so the result is never
    // empty.
    return folder.empty() ? TempDir() : WithSlash(folder);
}

std::string ModulePath()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        // readlink writes no terminator and returns the number of bytes written. A length equal to
        // the buffer size may mean the path was cut off, so the buffer doubles and the call is
        // made again; for example, 4096 bytes returned from 4096 leads to a retry with 8192.
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace platform
