#pragma once
// Where a hive lives and how it is read and changed on disk.
//
//   read   : parse the file without a lock (it is only ever replaced by
//            rename, so a reader sees a whole old or a whole new file);
//            a missing file is an empty hive.
//   modify : create the folder, take the hive's lock, read the file afresh,
//            apply the change, replace the file atomically, release the lock.
//            Two processes changing different values therefore keep both.
//   corrupt: a file that does not parse is renamed aside under the lock
//            ("HKCU.reg.corrupt-<time>"), logged, and the hive starts empty;
//            it is never overwritten.
//   failure: an unreadable file, or a folder that cannot be created or
//            written, makes the call return false and leaves files as they are;
//            so does an exception (out of memory) inside a call.

#include "RegistryHive.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class SettingsStore {
public:
    enum class Change { Failed, Unchanged, Changed };
    using Edit = std::function<Change(RegistryHive&)>;

    // An unknown root gives a store whose every call fails.
    explicit SettingsStore(HKEY root);

    // The hive file's path, empty when the root is unknown or no folder can be found.
    static std::string HivePath(HKEY root);

    const std::string& Path() const { return m_path; }
    // Null when the hive cannot be read; a missing or set-aside file reads as empty.
    std::shared_ptr<const RegistryHive> Read() const;
    // True when the edit succeeded (and its change, if any, is on disk).
    bool Modify(const Edit& edit) const;

private:
    enum class Load { Ok, Corrupt, Failed };

    std::shared_ptr<const RegistryHive> ReadUnguarded() const;
    bool ModifyUnguarded(const Edit& edit) const;
    Load LoadFile(std::shared_ptr<const RegistryHive>& hive, std::string& why) const;
    // Called with the lock held, after a parse failure.
    bool SetAside(const std::string& why) const;
    // Called with the lock held: temporary files of this hive can only be
    // left over from a writer that died, since writers make them under the lock.
    void RemoveStaleTemporaries() const;
    std::string LockPath() const { return m_path + ".lock"; }

    HKEY m_root = nullptr;
    std::string m_path;
    mode_t m_fileMode = 0600;
};

} // namespace platform
