/*
 * Reads an INI-style file into a CNetConfig and keeps one process-wide copy that other code reads
 * and replaces under a mutex. LoadFile keeps only keys found under the [common] section.
 * DefaultPath puts the file name next to the running module, and DefaultCheckFlags turns the
 * stored switch into check bits.
 */
#include "net/CNetConfig.h"

#include "net/NetTypes.h"
#include "platform/KnownFolders.h"

#include <cstdlib>
#include <fstream>
#include <mutex>

namespace basic_net {

// Guards every read and write of s_config; Current hands out a copy, so no caller holds a
// reference into the shared value.
static std::mutex s_configLock;
static CNetConfig s_config;

static std::string Trim(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

CNetConfig CNetConfig::LoadFile(const std::string& path)
{
    CNetConfig config;
    std::ifstream in(path);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        // A bracketed line sets the section for all lines after it; e.g. "[ common ]" becomes
        // "common" once trimmed.
        if (line.front() == '[' && line.back() == ']') {
            section = Trim(line.substr(1, line.size() - 2));
            continue;
        }
        size_t eq = line.find('=');
        // Keys outside [common] and lines without '=' are ignored; a file that cannot be opened
        // yields a default config, since getline fails at once.
        if (section != "common" || eq == std::string::npos)
            continue;
        std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        // reg_path is cut to kMaxRegPath characters; disable_https_check goes through atoi, so
        // non-numeric text reads as 0.
        if (key == "reg_path")
            config.regPath = value.substr(0, kMaxRegPath);
        else if (key == "disable_https_check")
            config.disableHttpsCheck = std::atoi(value.c_str());
    }
    return config;
}

std::string CNetConfig::DefaultPath()
{
    std::string module = platform::ModulePath();
    size_t slash = module.rfind('/');
    // With no '/' in the module path the current folder is used; otherwise "/opt/app/bin/tool"
    // gives "/opt/app/bin/BasicNetUtils.ini".
    std::string folder = slash == std::string::npos ? std::string("./") : module.substr(0, slash + 1);
    return folder + "BasicNetUtils.ini";
}

uint32_t CNetConfig::DefaultCheckFlags() const
{
    // Any non-zero switch turns off both peer and host checks; e.g. disable_https_check=1 gives 0,
    // while an absent key gives CHECK_PEER|CHECK_HOST.
    return disableHttpsCheck != 0 ? 0 : (CHECK_PEER | CHECK_HOST);
}

CNetConfig CNetConfig::Current()
{
    std::lock_guard<std::mutex> guard(s_configLock);
    return s_config;
}

void CNetConfig::SetCurrent(const CNetConfig& config)
{
    std::lock_guard<std::mutex> guard(s_configLock);
    s_config = config;
}

} // namespace basic_net
