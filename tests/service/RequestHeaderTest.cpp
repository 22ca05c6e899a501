// The request header and the identity values behind it, read from an isolated
// settings store and folders.

#include "ServiceProcess.h"
#include "common/IsolatedEnvironment.h"
#include "platform/Settings.h"
#include "service/ClientIdentity.h"
#include "service/RequestHeader.h"

#include <crypto++/aes.h>
#include <crypto++/modes.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

using platform::HKEY_CLASSES_ROOT;
using platform::HKEY_CURRENT_USER;
using platform::RegValue;
namespace Settings = platform::Settings;

namespace {

// Every test of this program runs against its own registry and folders.
struct Environment : svtest::IsolatedEnvironment {
    // Clears SVASSISTANT_SERVICE before any test runs, because the last test shows that this
    // variable overrides the service host and port, so a value inherited from the shell would
    // change every ServiceUrl result.
    Environment() { ::unsetenv("SVASSISTANT_SERVICE"); }
};
Environment g_environment;

// Product key under HKEY_CURRENT_USER, with a trailing backslash, where the tests store
// InstallTime, Version, file, install_servetime, service_host and protocol.
const wchar_t* kProduct = L"Software\\svassistant\\";

class RequestHeaderTest : public ::testing::Test {
protected:
    // Deletes the whole current-user Software tree and the .xmt key so that values one test stores
    // never reach the next. It also unsets the variable again, because
    // ServiceAddressComesFromEnvironmentSettingOrDefault leaves it set.
    void SetUp() override
    {
        Settings::DeleteKey(HKEY_CURRENT_USER, L"Software");
        Settings::DeleteKey(HKEY_CLASSES_ROOT, L".xmt");
        ::unsetenv("SVASSISTANT_SERVICE");
    }

    // An ASSERT inside a void helper returns only from the helper: a failed store marks the test
    // failed, but the test body goes on.
    static void SetString(const wchar_t* key, const wchar_t* name, const std::wstring& value)
    {
        ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, key, name, RegValue::String(value)));
    }

    // The installer's record: JSON, NUL-padded to whole blocks, AES-128-ECB.
    static void SetSupplierRecord(const std::string& json)
    {
        std::string plain = json;
        // Always adds at least one NUL. For example, 20 bytes of JSON become (20/16+1)*16 = 32,
        // and exactly 32 bytes become 48, a whole extra block of NULs.
        plain.resize((plain.size() / 16 + 1) * 16, '\0');
        std::vector<platform::BYTE> blob(plain.begin(), plain.end());
        // A 16-byte key length selects AES-128, built from the first 16 bytes of kSupplierKey. ECB
        // needs no IV, and ProcessData encrypts the blob in place.
        CryptoPP::ECB_Mode<CryptoPP::AES>::Encryption aes(
            reinterpret_cast<const CryptoPP::byte*>(service::kSupplierKey.data()), 16);
        aes.ProcessData(blob.data(), blob.data(), blob.size());
        // Stored as the binary value Pinwick.ss under .xmt in the classes root, where
        // GetPrivateSupplyId finds it in the next test.
        ASSERT_TRUE(Settings::SetValue(HKEY_CLASSES_ROOT, L".xmt", L"Pinwick.ss", RegValue::Binary(blob)));
    }

    // A folder that exists on disk; its path serves as the installdir that must exist.
    svtest::TempFolder m_folder;
};

} // namespace

// With no key at all the result is empty. install_servetime wins only when it is a number above
// zero or a date with six fields; otherwise InstallTime is returned.
TEST_F(RequestHeaderTest, InstallTimePrefersAServeTimeAboveZero)
{
    EXPECT_EQ(L"", service::GetInstallTime()) << "no key at all";
    SetString(kProduct, L"InstallTime", L"1600000000");
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"", L"1600000000"},
        {L"0", L"1600000000"},
        {L"letters", L"1600000000"},
        {L"2024-05", L"1600000000"},   // fewer than six fields
        {L"1700000000", L"1700000000"},
        {L"2024-05-01 10:20:30", L"2024-05-01 10:20:30"},
    };
    // Each case overwrites install_servetime, while InstallTime stays set, so every fallback case
    // expects 1600000000.
    for (const auto& [serveTime, expected] : cases) {
        SetString(kProduct, L"install_servetime", serveTime);
        // The wide value is narrowed by copying one char per character, which is enough for these
        // ASCII cases.
        EXPECT_EQ(expected, service::GetInstallTime()) << std::string(serveTime.begin(), serveTime.end());
    }
}

// The record yields supply when the flag is false and cover_supply when it is true, and only while
// its installdir exists.
TEST_F(RequestHeaderTest, SupplierRecordGivesItsIdOnlyWhileItsFolderExists)
{
    EXPECT_EQ(L"", service::GetPrivateSupplyId(true)) << "no record";

    SetSupplierRecord(R"({"installdir": ")" + m_folder.Path() +
                      R"(", "supply": "3001", "cover_supply": "4002"})");
    EXPECT_EQ(L"3001", service::GetPrivateSupplyId(false));
    EXPECT_EQ(L"4002", service::GetPrivateSupplyId(true));

    // The "/gone" subfolder is never created, so the same supply gives an empty result.
    SetSupplierRecord(R"({"installdir": ")" + m_folder.Path() + R"(/gone", "supply": "3001"})");
    EXPECT_EQ(L"", service::GetPrivateSupplyId(false));

    SetSupplierRecord("not json");
    EXPECT_EQ(L"", service::GetPrivateSupplyId(false));

    // A 4-byte blob, shorter than one AES block.
    Settings::SetValue(HKEY_CLASSES_ROOT, L".xmt", L"Pinwick.ss", RegValue::Binary({0, 1, 2, 3}));
    EXPECT_EQ(L"", service::GetPrivateSupplyId(false));
}

// Decryption needs a 16-byte key, a non-null key and at least 16 bytes of data; refused calls must
// leave the data as it was. 33 bytes hold two whole blocks plus one byte, so only the first 32
// bytes change.
TEST_F(RequestHeaderTest, EcbDecryptionKeepsTheLengthAndRefusesBadArguments)
{
    const auto* key = reinterpret_cast<const platform::BYTE*>(service::kSupplierKey.data());
    std::vector<platform::BYTE> data(33, 0x5a);
    const std::vector<platform::BYTE> original = data;
    EXPECT_FALSE(service::CryptDecrypt_AesEcb(key, 15, data.data(), 33));
    EXPECT_FALSE(service::CryptDecrypt_AesEcb(key, 16, data.data(), 15));
    EXPECT_FALSE(service::CryptDecrypt_AesEcb(nullptr, 16, data.data(), 33));
    EXPECT_EQ(original, data);
    ASSERT_TRUE(service::CryptDecrypt_AesEcb(key, 16, data.data(), 33));
    EXPECT_NE(original[0], data[0]);
    EXPECT_EQ(0x5a, data[32]) << "the byte after the last whole block stays";
}

TEST_F(RequestHeaderTest, TeamProductNeedsAnExistingFolder)
{
    EXPECT_FALSE(service::HasTeamProduct());
    SetString(L"Software\\Orvane\\", L"InstallDir", L"");
    EXPECT_FALSE(service::HasTeamProduct()) << "an empty value must not name the root folder";
    SetString(L"Software\\Orvane\\", L"InstallDir", std::wstring(m_folder.Path().begin(), m_folder.Path().end()));
    EXPECT_TRUE(service::HasTeamProduct());
    SetString(L"Software\\Orvane\\", L"InstallDir", L"/no/such/folder");
    EXPECT_FALSE(service::HasTeamProduct());
}

// With empty caller values, supply comes out as 2000 rather than the record's 3001, while
// cover_supply takes the record's 4002 and installtime takes the serve time.
TEST_F(RequestHeaderTest, HeaderTakesCallerValuesOrTheirFallbacks)
{
    SetString(kProduct, L"Version", L"2.3.4.5");
    SetString(kProduct, L"file", L"setup_3001.exe");
    SetString(kProduct, L"install_servetime", L"1700000000");
    SetSupplierRecord(R"({"installdir": ")" + m_folder.Path() + R"(", "supply": "3001", "cover_supply": "4002"})");

    jsondata::Data header;
    service::GetHeader(&header, L"", L"", L"");
    std::string text;
    ASSERT_TRUE(header.GetString("guid", &text));
    // The guid must be exactly 32 lowercase hex digits.
    EXPECT_TRUE(std::regex_match(text, std::regex("[0-9a-f]{32}"))) << text;
    const std::pair<const char*, const char*> expected[] = {
        {"pid", "seravon"},         {"version", "2.3.4.5"},           {"supply", "2000"},
        {"cover_supply", "4002"},   {"installtime", "1700000000"},    {"file", "setup_3001.exe"},
    };
    for (const auto& [key, value] : expected) {
        ASSERT_TRUE(header.GetString(key, &text)) << key;
        EXPECT_EQ(value, text) << key;
    }
    bool team = true;
    ASSERT_TRUE(header.GetBool("team_product", &team));
    EXPECT_FALSE(team);
    // Only the presence of fileVersion is checked, not its value.
    EXPECT_FALSE(header.IsNull("fileVersion"));

    int number = 0;
    // These env fields only have to be integers; their values depend on the machine running the
    // test.
    for (const char* key : {"env/osmajor", "env/osminor", "env/osv3", "env/osv4", "env/iever"})
        EXPECT_TRUE(header.GetInt(key, &number)) << key;
    ASSERT_TRUE(header.GetInt("env/osbit", &number));
    EXPECT_TRUE(number == 64 || number == 32);
    for (const char* key : {"env/winver", "env/browser", "env/date"})
        EXPECT_TRUE(header.GetString(key, &text) && !text.empty()) << key;
    header.GetString("env/date", &text);
    EXPECT_TRUE(std::regex_match(text, std::regex("\\d{4}-\\d{2}-\\d{2}"))) << text;

    jsondata::Data given;
    // Non-empty caller values replace version, supply and cover_supply as given.
    service::GetHeader(&given, L"9.9", L"5005", L"6006");
    for (const auto& [key, value] : {std::pair{"version", "9.9"}, {"supply", "5005"}, {"cover_supply", "6006"}}) {
        ASSERT_TRUE(given.GetString(key, &text)) << key;
        EXPECT_EQ(value, text) << key;
    }
}

TEST_F(RequestHeaderTest, ServiceAddressComesFromEnvironmentSettingOrDefault)
{
    EXPECT_EQ("http://localhost:8008/v2/seravon/config", service::ServiceUrl("/v2/seravon/config"));

    SetString(kProduct, L"service_host", L"svc.example:9000");
    // The protocol setting includes "://", and service_host carries the port, which
    // ServiceHostName drops.
    SetString(kProduct, L"protocol", L"https://");
    EXPECT_EQ("https://svc.example:9000/v1/report", service::ServiceUrl("/v1/report"));
    EXPECT_EQ("svc.example", service::ServiceHostName());

    struct Case {
        const char* env;
        const char* hostPort;
        const char* host;
    };
    // A missing port becomes 8008, and a bare or bracketed IPv6 address is bracketed in host:port.
    // The host name is returned without brackets.
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1:8008", "127.0.0.1"},
        {"127.0.0.1:18008", "127.0.0.1:18008", "127.0.0.1"},
        {"[::1]:9", "[::1]:9", "::1"},
        {"[::1]", "[::1]:8008", "::1"},
        {"::1", "[::1]:8008", "::1"},
    };
    // setenv with overwrite 1 replaces the previous case's value; the last value stays set until
    // the next SetUp.
    for (const Case& c : cases) {
        ::setenv("SVASSISTANT_SERVICE", c.env, 1);
        EXPECT_EQ(c.hostPort, service::ServiceHostPort()) << c.env;
        EXPECT_EQ(c.host, service::ServiceHostName()) << c.env;
    }
    // The result holds neither the stored host nor the environment value still set from the last
    // case, only the stored protocol followed by the given text.
    EXPECT_EQ("https://x/y", service::BuildServiceUrl("x/y"));
}
