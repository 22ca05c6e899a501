#pragma once
// The file a download goes to. Bytes land in "<target>.part", written in place
// at each segment's offset; only a completed download renames it over the target.
// So a failed or interrupted download never leaves a target file whose size could
// pass for complete, and an older target stays untouched until the new one is whole.

#include <cstdint>
#include <string>

namespace basic_net {

class CSaveFile {
public:
    static constexpr const char* kPartSuffix = ".part";

    CSaveFile() = default;
    ~CSaveFile() { Discard(); }
    CSaveFile(const CSaveFile&) = delete;
    CSaveFile& operator=(const CSaveFile&) = delete;

    void SetTarget(const std::string& path);
    bool IsSet() const { return !m_target.empty(); }
    const std::string& Target() const { return m_target; }
    std::string PartPath() const { return m_target + kPartSuffix; }
    // True once this download created its part file.
    bool Created() const { return m_fd >= 0; }

    // Creates the folders and the part file at the first call. Logs and returns
    // false on any failure.
    bool Write(int64_t offset, const char* data, size_t length);
    // Moves the finished body into place (an empty body gives an empty file).
    bool Commit();
    // Closes and deletes the part file if this download created it.
    void Discard();
    // Writes go into the existing part file rather than a fresh one.
    void ContinueExisting() { m_continue = true; }
    // Closes the part file and leaves it for a later attempt to continue.
    void KeepPart();
    // Closes and deletes the part file whoever made it; the next write starts a fresh one.
    void DeletePart();
    // Discard and forget the target.
    void Clear();

private:
    bool Open();

    std::string m_target;
    int m_fd = -1;
    bool m_continue = false;
};

} // namespace basic_net
