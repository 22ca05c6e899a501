#pragma once
// The networking library's configuration file, "BasicNetUtils.ini" beside the
// program, section "common":
//   reg_path             settings key (under HKEY_CURRENT_USER) of the stored proxy
//   disable_https_check  non-zero: new clients start with certificate checks off
// Read once, when the first manager of the process is created.

#include <cstdint>
#include <string>

namespace basic_net {

class CNetConfig {
public:
    static constexpr size_t kMaxRegPath = 1024;

    std::string regPath;
    int disableHttpsCheck = 0;

    // Missing file or keys give the defaults.
    static CNetConfig LoadFile(const std::string& path);
    // The program's folder followed by "BasicNetUtils.ini".
    static std::string DefaultPath();

    // CHECK_PEER | CHECK_HOST, or 0 when checks are disabled.
    uint32_t DefaultCheckFlags() const;

    // The configuration in force for the process.
    static CNetConfig Current();
    static void SetCurrent(const CNetConfig& config);
};

} // namespace basic_net
