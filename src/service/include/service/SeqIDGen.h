#pragma once
// The machine identifier: 16 bytes, stable across runs, derived once per process
// from the first disk's identity and a network adapter's address and kept in the
// identifier file. Thread-safe; the id lock and the file lock are never held
// together (the hardware is read without the id lock).

#include "platform/WinTypes.h"
#include "service/HardwareIdentity.h"
#include "service/IdentityFile.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace service {

class CSeqIDGen {
public:
    // Where the hardware values and the identifier file come from.
    struct Sources {
        std::string sysRoot = "/sys";
        std::string primaryPath;   // empty: no primary file
        std::string secondaryPath; // empty: no secondary file
    };

    // The process-wide instance: real sysfs and the default file paths.
    static CSeqIDGen& Instance();

    explicit CSeqIDGen(Sources sources);

    // Always true: an identity text can always be formed.
    bool GetId(MachineId& out);
    // Zero-fills out; false when size is below 16.
    bool GetIdBytes(platform::BYTE* out, platform::DWORD size);
    // 32 lowercase hexadecimal digits and a NUL; false when count is below 33.
    bool GetIdString(wchar_t* out, platform::DWORD count);
    // The same 32 digits as a narrow string.
    std::string GetIdHex();

    // The text that is hashed when no stored identifier applies.
    static std::string IdentityText(const std::optional<DiskIdentity>& disk, const std::string& adapterText);

private:
    MachineId Compute();

    Sources m_sources;
    CIdentityFile m_file;
    std::mutex m_idLock;
    std::unique_ptr<MachineId> m_cached;
};

} // namespace service
