#pragma once
// The hardware values the machine identifier is derived from, read from sysfs:
//  - a network adapter's hardware address (/sys/class/net/<name>/{address,type},
//    the "device" link telling a PCI card from a USB one, "wireless" or
//    "phy80211" marking a wireless adapter);
//  - the first disk's serial, model and firmware revision
//    (/sys/block/<name>/device/{serial,model,rev}).
// The root is a parameter so that tests can hand in a folder of their own.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace service {

using MacAddress = std::array<uint8_t, 6>;

struct DiskIdentity {
    std::string serial;
    std::string model;
    std::string revision;
};

class CHardwareIdentity {
public:
    // Used when no adapter gives a non-zero address.
    static constexpr MacAddress kFallbackAddress = {0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f};

    explicit CHardwareIdentity(std::string sysRoot = "/sys");

    // The chosen adapter's address, or the fallback address.
    MacAddress AdapterAddress() const;
    // The first disk (by name) that reports a serial or a model.
    std::optional<DiskIdentity> Disk() const;

    // 12 lowercase hexadecimal digits, no separators.
    static std::string AdapterText(const MacAddress& address);

private:
    struct Adapter {
        MacAddress address{};
        int type = 0;
        int rank = 3;
    };

    Adapter ReadAdapter(const std::string& name) const;

    std::string m_sysRoot;
};

} // namespace service
