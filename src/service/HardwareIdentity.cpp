/*
 * Reads hardware facts from a sysfs tree rooted at the given path: one network adapter address
 * chosen by rank, and the serial, model and revision of one disk. Adapters and disks are visited
 * in sorted name order and capped in number, so the same tree yields the same choice on each call.
 * AdapterText turns an address into twelve lower-case hex digits.
 */
#include "service/HardwareIdentity.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace service {

namespace {

// Interface types that may replace an address already taken: Ethernet and PPP
// (ARPHRD_ETHER, ARPHRD_PPP), the counterparts of the Windows adapter types 6 and 23.
constexpr int kTypeEthernet = 1;
// sysfs writes these as decimal numbers in each interface's type file.
constexpr int kTypePpp = 512;
// The adapter list held room for 16 records; more are not looked at.
constexpr std::size_t kMaxAdapters = 16;
constexpr std::size_t kMaxDisks = 64;

// Reads a whole attribute file and trims trailing spaces, line breaks, tabs and zero bytes; an
// unreadable file gives an empty string.
std::string ReadTrimmed(const fs::path& path)
{
    std::ifstream in(path);
    if (!in)
        return {};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' ||
                             text.back() == '\t' || text.back() == '\0'))
        text.pop_back();
    return text;
}

std::optional<MacAddress> ParseAddress(const std::string& text)
{
    unsigned b[6];
    // Only six colon-separated hex pairs parse, so an empty or odd address file leaves the
    // adapter's address zero.
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6)
        return std::nullopt;
    MacAddress address{};
    for (int i = 0; i < 6; ++i)
        address[i] = static_cast<uint8_t>(b[i]);
    return address;
}

bool IsZero(const MacAddress& address)
{
    return std::all_of(address.begin(), address.end(), [](uint8_t b) { return b == 0; });
}

// A directory error just ends the listing. Sorting before cutting keeps the kept set stable: with
// 20 adapters, only the first 16 names in sorted order are looked at.
std::vector<std::string> SortedEntries(const fs::path& folder, std::size_t limit)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    if (names.size() > limit)
        names.resize(limit);
    return names;
}

} // namespace

CHardwareIdentity::CHardwareIdentity(std::string sysRoot) : m_sysRoot(std::move(sysRoot)) {}

// Rank, lower is better (the Windows network-class ranks mapped to sysfs):
//   0 wired adapter on the PCI bus, 1 wireless adapter, 2 other wired adapter
//   with a device (USB and the like), 3 anything without a device (virtual).
CHardwareIdentity::Adapter CHardwareIdentity::ReadAdapter(const std::string& name) const
{
    const fs::path dir = fs::path(m_sysRoot) / "class/net" / name;
    Adapter adapter;
    if (auto address = ParseAddress(ReadTrimmed(dir / "address")))
        adapter.address = *address;
    // atoi gives 0 for a missing or empty type file, which matches neither accepted type.
    adapter.type = std::atoi(ReadTrimmed(dir / "type").c_str());

    std::error_code ec;
    const bool hasDevice = fs::exists(dir / "device", ec);
    const bool wireless = fs::exists(dir / "wireless", ec) || fs::exists(dir / "phy80211", ec);
    if (!hasDevice)
        adapter.rank = 3;
    else if (wireless)
        adapter.rank = 1;
    else {
        // Resolving the device link exposes the bus path, and an adapter on the PCI bus has "/pci"
        // in it.
        const fs::path device = fs::weakly_canonical(dir / "device", ec);
        const bool onPci = device.string().find("/pci") != std::string::npos;
        adapter.rank = onPci ? 0 : 2;
    }
    return adapter;
}

// While the held address is zero, each adapter in name order is taken as it is, whatever its type.
// After that, a later adapter replaces the held one only if it is Ethernet or PPP, has a nonzero
// address and has a strictly lower rank. For example, eth0 with rank 2 is replaced by a later
// type-1 wlan0 with rank 1, and an equal rank keeps the earlier name.
MacAddress CHardwareIdentity::AdapterAddress() const
{
    MacAddress taken{};
    int takenRank = 3;
    for (const std::string& name : SortedEntries(fs::path(m_sysRoot) / "class/net", kMaxAdapters)) {
        const Adapter adapter = ReadAdapter(name);
        if (IsZero(taken)) {
            taken = adapter.address;
            takenRank = adapter.rank;
        } else if ((adapter.type == kTypeEthernet || adapter.type == kTypePpp) && adapter.rank < takenRank &&
                   !IsZero(adapter.address)) {
            taken = adapter.address;
            takenRank = adapter.rank;
        }
    }
    // When no adapter gives a nonzero address, the caller receives kFallbackAddress rather than
    // zeros.
    return IsZero(taken) ? kFallbackAddress : taken;
}

std::optional<DiskIdentity> CHardwareIdentity::Disk() const
{
    for (const std::string& name : SortedEntries(fs::path(m_sysRoot) / "block", kMaxDisks)) {
        // Names starting with loop, ram, zram or dm- are skipped by prefix.
        if (name.rfind("loop", 0) == 0 || name.rfind("ram", 0) == 0 || name.rfind("zram", 0) == 0 ||
            name.rfind("dm-", 0) == 0)
            continue;
        const fs::path device = fs::path(m_sysRoot) / "block" / name / "device";
        DiskIdentity disk;
        disk.serial = ReadTrimmed(device / "serial");
        disk.model = ReadTrimmed(device / "model");
        disk.revision = ReadTrimmed(device / "rev");
        if (disk.revision.empty())
            disk.revision = ReadTrimmed(device / "firmware_rev"); // NVMe names it so
        // The first disk in name order with a serial or a model is returned; a disk with neither
        // is passed over.
        if (!disk.serial.empty() || !disk.model.empty())
            return disk;
    }
    return std::nullopt;
}

std::string CHardwareIdentity::AdapterText(const MacAddress& address)
{
    // Twelve hex digits plus the terminating zero.
    char text[13];
    std::snprintf(text, sizeof(text), "%02x%02x%02x%02x%02x%02x", address[0], address[1], address[2], address[3],
                  address[4], address[5]);
    return text;
}

} // namespace service
