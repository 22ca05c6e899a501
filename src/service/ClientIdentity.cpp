/*
 * Reads install facts from the registry. One source is an AES-ECB encrypted JSON record under a
 * file-type key that names the supply channel. Others are the install time and installer file
 * under the product key, and whether a companion team product's folder still exists. Each reader
 * returns an empty string, zero or false on any miss, so callers cannot tell a missing value from
 * an unreadable one.
 */
#include "service/ClientIdentity.h"

#include "diag/Log.h"
#include "support/SysUtils.h"
#include "support/jsondata/Data.h"

#include <crypto++/aes.h>
#include <crypto++/modes.h>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <vector>

namespace service {

const std::string kSupplierKey = "KQXM739104827361";

namespace {

constexpr const wchar_t* kProductKey = L"Software\\svassistant\\";
constexpr const wchar_t* kTeamProductKey = L"Software\\Orvane\\";
// Capacity handed to the registry read; the buffer holds one byte more, which stays zero.
constexpr platform::DWORD kMaxBlob = 4095;

} // namespace

// Decrypts in place, and only whole 16-byte blocks: 40 bytes decrypt the first 32 and leave the
// last 8 untouched. The key must be 16, 24 or 32 bytes and the data at least one block long, and a
// library exception becomes false.
bool CryptDecrypt_AesEcb(const platform::BYTE* key, int keyLen, platform::BYTE* data, platform::DWORD dataLen)
{
    if (key == nullptr || data == nullptr || (keyLen != 16 && keyLen != 24 && keyLen != 32) || dataLen < 16)
        return false;
    try {
        CryptoPP::ECB_Mode<CryptoPP::AES>::Decryption aes(key, static_cast<size_t>(keyLen));
        const size_t whole = dataLen - dataLen % CryptoPP::AES::BLOCKSIZE;
        aes.ProcessData(data, data, whole);
    } catch (const CryptoPP::Exception&) {
        return false;
    }
    return true;
}

std::wstring GetPrivateSupplyId(bool bCoverSupply)
{
    std::vector<platform::BYTE> blob(kMaxBlob + 1, 0);
    const platform::DWORD size = util::ReadRegBinary(platform::HKEY_CLASSES_ROOT, L".xmt", L"Pinwick.ss", nullptr,
                                                     0, blob.data(), kMaxBlob);
    SVLOG("GetPrivateSupplyId CryptDecrypt_AesEcb dwSize = %d", static_cast<int>(size));
    // A failed read and a record whose first byte is zero both count as no record.
    if (size == 0 || blob[0] == 0)
        return {};
    if (!CryptDecrypt_AesEcb(reinterpret_cast<const platform::BYTE*>(kSupplierKey.data()),
                             static_cast<int>(kSupplierKey.size()), blob.data(), size))
        return {};
    // The text ends at the first zero byte or at the read size, whichever comes first, so zero
    // bytes left in the last block are dropped.
    const std::string text(reinterpret_cast<const char*>(blob.data()),
                           strnlen(reinterpret_cast<const char*>(blob.data()), size));
    jsondata::Data record;
    if (!record.Deserialize(text))
        return {};
    std::wstring installDir;
    std::wstring supply;
    record.GetWString("installdir", &installDir);
    // Missing keys leave the strings empty, which ends as an empty result.
    record.GetWString(bCoverSupply ? "cover_supply" : "supply", &supply);
    const bool dirExists = !installDir.empty() && util::IsDirExist(installDir.c_str());
    SVLOG("GetPrivateSupplyId installdir:%s bDirExisted:%d, bCoverSupply:%d, supply: %s",
          util::WideToMultiByte(installDir, util::CP_UTF8).c_str(), dirExists ? 1 : 0, bCoverSupply ? 1 : 0,
          util::WideToMultiByte(supply, util::CP_UTF8).c_str());
    // A supply only counts while the install folder named in the same record still exists on disk.
    return dirExists ? supply : std::wstring();
}

// Text containing a dash is read as local year-month-day hour:minute:second through mktime. Any
// other text is read as a base-10 number, so "12345" gives 12345. Text that does not fit the
// pattern gives 0.
long long InstallTimeValue(const std::wstring& text)
{
    if (text.empty())
        return 0;
    if (text.find(L'-') != std::wstring::npos) {
        std::tm local{};
        if (std::swscanf(text.c_str(), L"%d-%d-%d %d:%d:%d", &local.tm_year, &local.tm_mon, &local.tm_mday,
                         &local.tm_hour, &local.tm_min, &local.tm_sec) != 6)
            return 0;
        // struct tm counts years from 1900 and months from zero, and a tm_isdst of -1 lets mktime
        // decide daylight saving itself.
        local.tm_year -= 1900;
        local.tm_mon -= 1;
        local.tm_isdst = -1;
        return static_cast<long long>(std::mktime(&local));
    }
    return std::wcstoll(text.c_str(), nullptr, 10);
}

std::wstring GetInstallTime()
{
    const std::wstring serveTime = util::ReadRegString(platform::HKEY_CURRENT_USER, kProductKey,
                                                       L"install_servetime", L"");
    // The server time is used only when it parses to a positive value. Otherwise the local
    // InstallTime is returned exactly as stored, without parsing, and is empty when the value is
    // absent.
    if (InstallTimeValue(serveTime) > 0)
        return serveTime;
    if (util::IsRegKeyExist(platform::HKEY_CURRENT_USER, kProductKey))
        return util::ReadRegString(platform::HKEY_CURRENT_USER, kProductKey, L"InstallTime", L"");
    return {};
}

std::wstring GetInstallerFile()
{
    if (!util::IsRegKeyExist(platform::HKEY_CURRENT_USER, kProductKey))
        return {};
    return util::ReadRegString(platform::HKEY_CURRENT_USER, kProductKey, L"file", L"");
}

bool HasTeamProduct()
{
    const std::wstring dir = util::ReadRegString(platform::HKEY_CURRENT_USER, kTeamProductKey, L"InstallDir", L"");
    // The folder check runs on the path with a trailing backslash added.
    return !dir.empty() && util::IsDirExist(util::AddBackslash(dir).c_str());
}

} // namespace service
