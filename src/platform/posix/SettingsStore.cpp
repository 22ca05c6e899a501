/*
 * Reads and changes the file of one hive per root. The path comes from an override environment
 * folder, a fixed machine folder, or the user's config folder, and the constructor picks the file
 * mode. Read parses without a lock and takes the lock only after a failed parse, to check again
 * and set the file aside. Modify creates the folder, takes the lock, loads the file again, edits a
 * copy, removes leftover temporaries, and replaces the file with its mode before it updates
 * HiveCache. Exceptions stop at Read and Modify, which log them and fail.
 */
#include "SettingsStore.h"

#include "FileOps.h"
#include "HiveCache.h"
#include "HiveFile.h"
#include "HiveLock.h"
#include "ModeFile.h"
#include "platform/KnownFolders.h"
#include "platform/PlatformLog.h"

#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Far beyond any real hive; a larger file is refused rather than loaded, and
// left where it is.
constexpr size_t kMaxHiveBytes = 16u << 20;

const char* HiveFileName(HKEY root)
{
    // An unknown root gives null, which leaves the path empty, so every store call for it fails.
    if (root == HKEY_CURRENT_USER)
        return "HKCU.reg";
    if (root == HKEY_LOCAL_MACHINE)
        return "HKLM.reg";
    if (root == HKEY_CLASSES_ROOT)
        return "HKCR.reg";
    return nullptr;
}

std::string RelocatedFolder()
{
    const char* folder = std::getenv("SVASSISTANT_REGISTRY");
    // An empty override value is treated the same as an unset one.
    if (!folder || !*folder)
        return {};
    std::string result = folder;
    if (result.back() != '/')
        result += '/';
    return result;
}

std::string Timestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[32];
    // The format yields 15 characters plus a terminator, which fits well within 32 bytes.
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    // lstat counts a dangling symlink as an existing name, so SetAside never renames onto it.
    return lstat(path.c_str(), &info) == 0;
}

} // namespace

SettingsStore::SettingsStore(HKEY root) : m_root(root), m_path(HivePath(root))
{
    // The machine hive is meant to be readable by every user; the others
    // may hold private data (a stored proxy password).
    const bool relocated = !RelocatedFolder().empty();
    // A relocated machine hive gets 0600, the same mode as the user hives.
    m_fileMode = (root == HKEY_LOCAL_MACHINE && !relocated) ? 0644 : 0600;
}

std::string SettingsStore::HivePath(HKEY root)
{
    const char* fileName = HiveFileName(root);
    if (!fileName)
        return {};
    std::string folder = RelocatedFolder();
    // The machine hive uses its fixed system folder only when no override is set.
    if (folder.empty() && root == HKEY_LOCAL_MACHINE)
        folder = "/etc/svassistant/registry/";
    if (folder.empty()) {
        const std::string config = AppDataDir();
        if (config.empty())
            return {};
        folder = config + "svassistant/registry/";
    }
    return folder + fileName;
}

SettingsStore::Load SettingsStore::LoadFile(std::shared_ptr<const RegistryHive>& hive, std::string& why) const
{
    std::string data;
    switch (fileops::ReadWholeFile(m_path, data, why, kMaxHiveBytes)) {
    case fileops::ReadStatus::Missing:
        // A missing file reads as an empty hive, and nothing is created on disk.
        hive = std::make_shared<const RegistryHive>();
        return Load::Ok;
    case fileops::ReadStatus::Failed:
        return Load::Failed;
    case fileops::ReadStatus::Ok:
        break;
    }
    HiveFile::ParseError error;
    hive = HiveCache::Parse(m_path, data, error);
    if (!hive) {
        // A parse failure keeps the line number and reason in why for the log and the set-aside
        // message.
        why = "line " + std::to_string(error.line) + ": " + error.reason;
        return Load::Corrupt;
    }
    return Load::Ok;
}

std::shared_ptr<const RegistryHive> SettingsStore::Read() const
{
    if (m_path.empty())
        return nullptr;
    try {
        return ReadUnguarded();
    } catch (const std::exception& e) {
        PlatformLog(__FILE__, "SettingsStore read of %s failed: %s", m_path.c_str(), e.what());
        return nullptr;
    }
}

std::shared_ptr<const RegistryHive> SettingsStore::ReadUnguarded() const
{
    std::shared_ptr<const RegistryHive> hive;
    std::string why;
    Load load = LoadFile(hive, why);
    // An unreadable file gives null, unlike a corrupt one, which reads as empty.
    if (load == Load::Failed) {
        PlatformLog(__FILE__, "SettingsStore cannot read %s: %s", m_path.c_str(), why.c_str());
        return nullptr;
    }
    if (load == Load::Ok)
        return hive;

    // Look again under the lock: a writer may have replaced the file meanwhile.
    HiveLock lock(LockPath());
    // Only a corrupt first load gets here. If a writer replaced the file in the meantime, the
    // second load succeeds.
    if (lock.IsLocked()) {
        load = LoadFile(hive, why);
        if (load == Load::Ok)
            return hive;
        // Setting aside happens only under the lock. If the rename fails, the read still returns
        // an empty hive.
        if (load == Load::Corrupt)
            SetAside(why);
    } else {
        // Without the lock, the corrupt file is left in place and reads as empty.
        PlatformLog(__FILE__, "SettingsStore %s does not parse (%s); read as empty", m_path.c_str(), why.c_str());
    }
    return std::make_shared<const RegistryHive>();
}

bool SettingsStore::Modify(const Edit& edit) const
{
    if (m_path.empty())
        return false;
    try {
        return ModifyUnguarded(edit);
    } catch (const std::exception& e) {
        PlatformLog(__FILE__, "SettingsStore change of %s failed: %s", m_path.c_str(), e.what());
        return false;
    }
}

bool SettingsStore::ModifyUnguarded(const Edit& edit) const
{
    std::string why;
    // The folder mode follows the file mode: 0644 gets 0755 so other users can reach the readable
    // machine hive, and 0600 gets 0700.
    const mode_t folderMode = m_fileMode == 0644 ? 0755 : 0700;
    if (!fileops::MakeDirs(fileops::ParentFolder(m_path), folderMode, why)) {
        PlatformLog(__FILE__, "SettingsStore cannot create the folder of %s: %s", m_path.c_str(), why.c_str());
        return false;
    }
    HiveLock lock(LockPath());
    if (!lock.IsLocked()) {
        PlatformLog(__FILE__, "SettingsStore cannot lock %s", lock.Error().c_str());
        return false;
    }
    std::shared_ptr<const RegistryHive> current;
    // Loading again under the lock keeps any changes other processes made since an earlier read.
    switch (LoadFile(current, why)) {
    case Load::Failed:
        PlatformLog(__FILE__, "SettingsStore cannot read %s: %s", m_path.c_str(), why.c_str());
        return false;
    case Load::Corrupt:
        // If the corrupt file cannot be renamed, the change fails, so that file is never
        // overwritten.
        if (!SetAside(why))
            return false;
        current = std::make_shared<const RegistryHive>();
        break;
    case Load::Ok:
        break;
    }
    // The edit works on a copy, so the shared parsed hive stays as it was if the edit fails or
    // throws.
    RegistryHive hive = *current;
    const Change change = edit(hive);
    if (change != Change::Changed)
        return change == Change::Unchanged;
    std::string text = HiveFile::Serialise(hive);
    RemoveStaleTemporaries();
    if (!modefile::Replace(m_path, text, m_fileMode, why)) {
        PlatformLog(__FILE__, "SettingsStore cannot write %s: %s", m_path.c_str(), why.c_str());
        return false;
    }
    // The cache is updated only after the replace succeeds, with the same text that was written.
    HiveCache::Remember(m_path, std::move(text), std::move(hive));
    return true;
}

void SettingsStore::RemoveStaleTemporaries() const
{
    const std::string folder = fileops::ParentFolder(m_path);
    // For "HKCU.reg" the prefix is "HKCU.reg.tmp-"; only names that start with it are removed.
    const std::string prefix = m_path.substr(m_path.find_last_of('/') + 1) + ".tmp-";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        if (std::string(entry->d_name).rfind(prefix, 0) == 0)
            unlink((folder + "/" + entry->d_name).c_str());
    }
    closedir(dir);
}

bool SettingsStore::SetAside(const std::string& why) const
{
    std::string aside = m_path + ".corrupt-" + Timestamp();
    // A name clash within the same second adds "-2", "-3" and so on, with the timestamp taken
    // again each time.
    for (int n = 2; Exists(aside); ++n)
        aside = m_path + ".corrupt-" + Timestamp() + "-" + std::to_string(n);
    if (rename(m_path.c_str(), aside.c_str()) != 0) {
        PlatformLog(__FILE__, "SettingsStore %s does not parse (%s) and cannot be set aside", m_path.c_str(),
                    why.c_str());
        return false;
    }
    PlatformLog(__FILE__, "SettingsStore %s does not parse (%s); set aside as %s, starting empty", m_path.c_str(),
                why.c_str(), aside.c_str());
    return true;
}

} // namespace platform
