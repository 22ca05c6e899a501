#pragma once
// The machine identifier file Global.db, little-endian:
//   offset 0  u32 format (1 old, 2 current; 2 is written)
//   offset 4  16  identifier
//   offset 20 16  MD5 of the adapter text when written   (format 2)
//   offset 36 16  MD5 of the disk serial when written    (format 2)
// It lives in <CommonAppData>/9CC84E23-75A4-41F9-82B5-67F4FD9E78A7/Common/ (primary)
// or the same folders under <AppData> (secondary).

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace service {

using MachineId = std::array<uint8_t, 16>;

// MD5 of the text's bytes; an empty text gives 16 zero bytes.
MachineId Md5Of(const std::string& text);

class CIdentityFile {
public:
    struct Loaded {
        MachineId id{};
        uint32_t format = 0;
    };

    CIdentityFile(std::string primaryPath, std::string secondaryPath);

    // The default paths from the known folders (folders created on the way);
    // an empty path when the known folder is unknown.
    static std::string DefaultPrimaryPath();
    static std::string DefaultSecondaryPath();

    // The stored identifier when the file is readable and, for format 2, the
    // adapter hash or the disk hash still matches the current hardware.
    std::optional<Loaded> Load(const std::string& adapterText, const std::string& diskSerial);
    // Writes a 52-byte format-2 file at the primary path, else the secondary one.
    bool Write(const MachineId& id, const std::string& adapterText, const std::string& diskSerial);

    const std::string& PrimaryPath() const { return m_primary; }
    const std::string& SecondaryPath() const { return m_secondary; }

private:
    std::optional<Loaded> Parse(const std::string& bytes, const std::string& adapterText,
                                const std::string& diskSerial) const;

    std::string m_primary;
    std::string m_secondary;
    std::mutex m_fileLock;
};

} // namespace service
