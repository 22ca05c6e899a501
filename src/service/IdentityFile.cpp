/*
 * Keeps the machine identifier in a small binary file, Global.db, stored in a fixed subfolder
 * under the common app-data folder (primary) or the per-user one (secondary). The current layout
 * is format number 2 as 4 little-endian bytes, the 16-byte id, then the MD5 digests of the adapter
 * text and of the disk serial. Format 1 holds only the number and the id in 20 bytes. Load accepts
 * a stored id only while at least one hardware digest still matches. Write replaces the file
 * atomically, and a mutex serialises Load and Write on one instance.
 */
#include "service/IdentityFile.h"

#include "diag/Log.h"
#include "platform/KnownFolders.h"
#include "service/FileReplace.h"

#include <cstring>
#include <filesystem>
#include <fstream>
// The library declares its MD5 class only when this is defined before its header is included.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <crypto++/md5.h>

namespace fs = std::filesystem;

namespace service {

namespace {

constexpr const char* kIdFolder = "9CC84E23-75A4-41F9-82B5-67F4FD9E78A7/Common";
constexpr std::size_t kOldSize = 20;
constexpr std::size_t kCurrentSize = 52;

// Creating the folder here lets a later write succeed. An empty known folder gives an empty path,
// which ReadFile treats as no file and the atomic replace refuses.
std::string PathUnder(const std::string& knownFolder)
{
    if (knownFolder.empty())
        return {};
    const fs::path folder = fs::path(knownFolder) / kIdFolder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    return (folder / "Global.db").string();
}

std::optional<std::string> ReadFile(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads 4 bytes little-endian, so 02 00 00 00 gives 2. The caller must supply at least four bytes.
uint32_t ReadU32(const std::string& bytes)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[3])) << 24;
}

// Copies 16 bytes starting at offset; callers check the size before calling.
MachineId ReadId(const std::string& bytes, std::size_t offset)
{
    MachineId id{};
    std::memcpy(id.data(), bytes.data() + offset, id.size());
    return id;
}

} // namespace

// Empty text returns an all-zero array without hashing.
MachineId Md5Of(const std::string& text)
{
    MachineId digest{};
    if (text.empty())
        return digest;
    CryptoPP::Weak::MD5 md5;
    md5.CalculateDigest(digest.data(), reinterpret_cast<const CryptoPP::byte*>(text.data()), text.size());
    return digest;
}

CIdentityFile::CIdentityFile(std::string primaryPath, std::string secondaryPath)
    : m_primary(std::move(primaryPath)), m_secondary(std::move(secondaryPath))
{
}

std::string CIdentityFile::DefaultPrimaryPath()
{
    return PathUnder(platform::CommonAppDataDir());
}

std::string CIdentityFile::DefaultSecondaryPath()
{
    return PathUnder(platform::AppDataDir());
}

std::optional<CIdentityFile::Loaded> CIdentityFile::Load(const std::string& adapterText,
                                                         const std::string& diskSerial)
{
    std::lock_guard<std::mutex> lock(m_fileLock);
    std::optional<std::string> bytes = ReadFile(m_primary);
    if (!bytes) {
        std::error_code ec;
        // The copy is attempted only when the primary file is absent and a secondary exists. If
        // the copy fails, the secondary stays where it is and is read just below. A primary that
        // exists but cannot be opened also falls through to the secondary.
        if (!m_primary.empty() && !fs::exists(m_primary, ec) && !m_secondary.empty() && fs::exists(m_secondary, ec)) {
            // An old secondary file moves to the primary place; this run then
            // finds nothing and computes the identifier anew.
            if (fs::copy_file(m_secondary, m_primary, fs::copy_options::overwrite_existing, ec))
                fs::remove(m_secondary, ec);
        }
        bytes = ReadFile(m_secondary);
        if (!bytes)
            return std::nullopt;
    }
    return Parse(*bytes, adapterText, diskSerial);
}

std::optional<CIdentityFile::Loaded> CIdentityFile::Parse(const std::string& bytes, const std::string& adapterText,
                                                          const std::string& diskSerial) const
{
    // Fewer than 20 bytes is rejected. A format-1 file is accepted without hardware checks. A
    // format number other than 1 or 2, or a format-2 file shorter than 52 bytes, is refused.
    if (bytes.size() < kOldSize)
        return std::nullopt;
    Loaded loaded;
    loaded.format = ReadU32(bytes);
    loaded.id = ReadId(bytes, 4);
    if (loaded.format == 1)
        return loaded;
    if (loaded.format != 2 || bytes.size() < kCurrentSize)
        return std::nullopt;
    // The adapter digest sits at offset 20 and the disk digest at 36, ending at 52. One match is
    // enough, so a changed adapter alone or a changed disk alone still keeps the id.
    const bool adapterMatches = ReadId(bytes, 20) == Md5Of(adapterText);
    const bool diskMatches = ReadId(bytes, 36) == Md5Of(diskSerial);
    if (!adapterMatches && !diskMatches) {
        SVLOG("CSeqIDGen stored id no longer matches adapter or disk");
        return std::nullopt;
    }
    return loaded;
}

bool CIdentityFile::Write(const MachineId& id, const std::string& adapterText, const std::string& diskSerial)
{
    // Always writes format 2: 4 + 16 + 16 + 16 = 52 bytes.
    std::string bytes = {2, 0, 0, 0};
    const MachineId adapterHash = Md5Of(adapterText);
    const MachineId diskHash = Md5Of(diskSerial);
    bytes.append(reinterpret_cast<const char*>(id.data()), id.size());
    bytes.append(reinterpret_cast<const char*>(adapterHash.data()), adapterHash.size());
    bytes.append(reinterpret_cast<const char*>(diskHash.data()), diskHash.size());

    std::lock_guard<std::mutex> lock(m_fileLock);
    // The secondary is written only when writing the primary fails.
    return ReplaceFileAtomically(m_primary, bytes) || ReplaceFileAtomically(m_secondary, bytes);
}

} // namespace service
