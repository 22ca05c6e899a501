// The settings store on the real registry: every type, read back both through
// the store and through the registry's own functions; names without regard to
// case; key trees; the relocated root that keeps each test apart.

#include "platform/Settings.h"

#include "../../../src/platform/win32/Win32Include.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// The same subkey is used under every root in these tests; each test's relocated root keeps runs
// apart.
const std::wstring kKey = L"Software\\svassistant";

::HKEY RealCurrentUser()
{
    return reinterpret_cast<::HKEY>(static_cast<ULONG_PTR>(LONG(0x80000001)));
}

// Each test gets a registry of its own under HKCU\Software\SvAssistantTests.
class SettingsRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter lives across tests in one process, so each SetUp builds a new path from the
        // process id and a running number.
        static int counter = 0;
        // SVASSISTANT_REGISTRY points the store at this path; it is set in the C runtime's
        // environment before the test body runs.
        m_relocated = L"Software\\SvAssistantTests\\" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                      std::to_wstring(++counter);
        ::_wputenv_s(L"SVASSISTANT_REGISTRY", m_relocated.c_str());
    }
    // Removes the whole relocated tree, then clears the variable so the next test sets its own.
    void TearDown() override
    {
        ::RegDeleteTreeW(RealCurrentUser(), m_relocated.c_str());
        ::_wputenv_s(L"SVASSISTANT_REGISTRY", L"");
    }

    // Reads a value with the registry's own function from where the store
    // must have put it.
    bool RawValue(const wchar_t* root, const std::wstring& subKey, const std::wstring& name, ::DWORD& type,
                  std::vector<BYTE>& data) const
    {
        // The store is expected to keep each root under the relocated key, in a subkey named by
        // the caller's label (HKCU, HKLM or HKCR below), followed by the subkey if there is one.
        const std::wstring path = m_relocated + L"\\" + root + (subKey.empty() ? L"" : L"\\" + subKey);
        ::DWORD size = 0;
        // The first call passes a null buffer to learn the size. RRF_NOEXPAND returns expandable
        // text as stored, and RRF_RT_ANY accepts every type.
        if (::RegGetValueW(RealCurrentUser(), path.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr,
                           &size) != ERROR_SUCCESS)
            return false;
        data.resize(size);
        // The second call fills the buffer; size is updated to the number of bytes written.
        return ::RegGetValueW(RealCurrentUser(), path.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type,
                              data.data(), &size) == ERROR_SUCCESS;
    }

    std::wstring m_relocated;
};

struct RoundTripCase {
    const char* label;
    std::wstring name;
    RegValue value;
    std::vector<BYTE> raw;   // the bytes the registry must hold
};

std::vector<BYTE> Utf16Bytes(const std::wstring& text)
{
    const auto* begin = reinterpret_cast<const BYTE*>(text.c_str());
    // Includes the terminating null, so L"" gives (0+1)*2 = 2 zero bytes. Text with an embedded
    // null keeps everything after it, because size() counts past the null.
    return std::vector<BYTE>(begin, begin + (text.size() + 1) * sizeof(wchar_t));
}

} // namespace

TEST_F(SettingsRegistryTest, EveryTypeRoundTripsThroughTheRealRegistry)
{
    // Built by concatenation because a literal would end at the null; the case checks that the
    // store keeps the full length, control character and null included.
    const std::wstring withNull = std::wstring(L"a\x01" L"b") + wchar_t(0) + L"c";
    // The dword cases expect the low byte first, so 0x01020304 is held as 4, 3, 2, 1. An empty
    // name addresses the key's default value.
    const std::vector<RoundTripCase> cases = {
        {"plain text", L"sv_local", RegValue::String(L"C:\\Users\\me\\SvAssistant\\"),
         Utf16Bytes(L"C:\\Users\\me\\SvAssistant\\")},
        {"empty text", L"empty", RegValue::String(L""), Utf16Bytes(L"")},
        {"text with a null inside", L"ctl", RegValue::String(withNull), Utf16Bytes(withNull)},
        {"Chinese text and a pair of surrogates", L"名称", RegValue::String(L"SV模型管家 \U0001F600"),
         Utf16Bytes(L"SV模型管家 \U0001F600")},
        {"expandable text kept unexpanded", L"path", RegValue::String(L"%LOCALAPPDATA%\\x", REG_EXPAND_SZ),
         Utf16Bytes(L"%LOCALAPPDATA%\\x")},
        {"dword zero", L"zero", RegValue::Dword(0), {0, 0, 0, 0}},
        {"dword max", L"max", RegValue::Dword(0xFFFFFFFF), {0xff, 0xff, 0xff, 0xff}},
        {"dword order", L"order", RegValue::Dword(0x01020304), {4, 3, 2, 1}},
        {"binary empty", L"nothing", RegValue::Binary({}), {}},
        {"binary bytes", L"blob", RegValue::Binary({0x00, 0x01, 0x7f, 0x80, 0xff}), {0x00, 0x01, 0x7f, 0x80, 0xff}},
        {"default value", L"", RegValue::String(L"the default"), Utf16Bytes(L"the default")},
    };
    // All values are written before any is read, so each read also checks that later writes left
    // earlier values alone.
    for (const auto& c : cases)
        ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, kKey, c.name, c.value)) << c.label;

    for (const auto& c : cases) {
        const auto read = Settings::GetValue(HKEY_CURRENT_USER, kKey, c.name);
        ASSERT_TRUE(read.has_value()) << c.label;
        EXPECT_EQ(read->type, c.value.type) << c.label;
        EXPECT_EQ(read->text, c.value.text) << c.label;
        EXPECT_EQ(read->dword, c.value.dword) << c.label;
        EXPECT_EQ(read->binary, c.value.binary) << c.label;

        ::DWORD type = 0;
        std::vector<BYTE> raw;
        // The same value read raw from the relocated HKCU tree must have the case's type and
        // bytes.
        ASSERT_TRUE(RawValue(L"HKCU", kKey, c.name, type, raw)) << c.label << ": not in the registry";
        EXPECT_EQ(type, c.value.type) << c.label;
        EXPECT_EQ(raw, c.raw) << c.label;
    }
}

TEST_F(SettingsRegistryTest, UnsupportedTypesAreRefused)
{
    RegValue multi;
    multi.type = 7;   // REG_MULTI_SZ
    EXPECT_FALSE(Settings::SetValue(HKEY_CURRENT_USER, kKey, L"m", multi));
    // A default-constructed value is refused too.
    EXPECT_FALSE(Settings::SetValue(HKEY_CURRENT_USER, kKey, L"n", RegValue{}));
    // Refused writes must not create the key.
    EXPECT_FALSE(Settings::KeyExists(HKEY_CURRENT_USER, kKey));
}

TEST_F(SettingsRegistryTest, KeysAndNamesMatchWithoutCase)
{
    ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, L"Software\\SvAssistant", L"Sv_Local", RegValue::String(L"a")));
    // Same key and name in other case: this write replaces the first one, so the read below gives
    // b.
    ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, L"SOFTWARE\\svassistant", L"SV_LOCAL", RegValue::String(L"b")));
    // Non-ASCII key names, which are later found with their case changed.
    ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, L"Ärger\\Ωmega", L"x", RegValue::Dword(1)));

    const auto value = Settings::GetValue(HKEY_CURRENT_USER, L"software\\SVASSISTANT\\", L"sv_local");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->text, L"b");
    EXPECT_TRUE(Settings::KeyExists(HKEY_CURRENT_USER, L"ärger\\ωMEGA"));
    // Leading, trailing and doubled backslashes are ignored in key paths.
    EXPECT_TRUE(Settings::KeyExists(HKEY_CURRENT_USER, L"\\software\\\\svassistant\\"));
    EXPECT_FALSE(Settings::KeyExists(HKEY_CURRENT_USER, L"Software\\svassistant2"));
}

TEST_F(SettingsRegistryTest, DeleteKeyTakesItsSubkeysAndOnlyThem)
{
    // Siblings whose names begin with A are set up to check that deleting A does not take keys
    // that merely share its prefix.
    for (const wchar_t* key : {L"A\\B\\C", L"A\\B2", L"A B", L"AB", L"A-"})
        ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, key, L"v", RegValue::Dword(1)));
    ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, L"A", L"v", RegValue::Dword(1)));

    // Lower-case a names the same key as A.
    EXPECT_TRUE(Settings::DeleteKey(HKEY_CURRENT_USER, L"a"));

    for (const wchar_t* gone : {L"A", L"A\\B", L"A\\B\\C", L"A\\B2"})
        EXPECT_FALSE(Settings::KeyExists(HKEY_CURRENT_USER, gone)) << "still there";
    for (const wchar_t* kept : {L"A B", L"AB", L"A-"})
        EXPECT_TRUE(Settings::GetValue(HKEY_CURRENT_USER, kept, L"v")) << "lost a sibling";
    EXPECT_FALSE(Settings::DeleteKey(HKEY_CURRENT_USER, L"A")) << "deleting a missing key succeeded";
    // An empty subkey names the root itself, so this checks that DeleteKey refuses it.
    EXPECT_FALSE(Settings::DeleteKey(HKEY_CURRENT_USER, L"")) << "the root cannot be deleted";
}

TEST_F(SettingsRegistryTest, CreateAndDeleteReportWhetherTheyDidAnything)
{
    EXPECT_TRUE(Settings::CreateKey(HKEY_CURRENT_USER, L"Empty\\Leaf"));
    // The second call differs only in case, so it names the same existing key.
    EXPECT_TRUE(Settings::CreateKey(HKEY_CURRENT_USER, L"empty\\leaf")) << "an existing key is fine";
    EXPECT_TRUE(Settings::KeyExists(HKEY_CURRENT_USER, L"Empty")) << "parents come with the key";

    // DeleteValue returns false both for a missing value and for a missing key.
    EXPECT_FALSE(Settings::DeleteValue(HKEY_CURRENT_USER, L"Empty\\Leaf", L"none"));
    EXPECT_FALSE(Settings::DeleteValue(HKEY_CURRENT_USER, L"Missing", L"none"));
    ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, L"Empty\\Leaf", L"v", RegValue::Dword(3)));
    // Value names also match without regard to case when deleting.
    EXPECT_TRUE(Settings::DeleteValue(HKEY_CURRENT_USER, L"Empty\\Leaf", L"V"));
    EXPECT_FALSE(Settings::GetValue(HKEY_CURRENT_USER, L"Empty\\Leaf", L"v"));
    EXPECT_TRUE(Settings::KeyExists(HKEY_CURRENT_USER, L"Empty\\Leaf")) << "deleting a value keeps its key";

    EXPECT_FALSE(Settings::CreateKey(HKEY_CURRENT_USER, L"bad\nname")) << "control characters in key names";
    EXPECT_FALSE(Settings::SetValue(nullptr, kKey, L"v", RegValue::Dword(1))) << "unknown root";
}

TEST_F(SettingsRegistryTest, EmptySubKeyIsTheRootAndEachRootIsApart)
{
    // The root exists even before anything has been written.
    EXPECT_TRUE(Settings::KeyExists(HKEY_CURRENT_USER, L""));
    ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, L"", L"top", RegValue::String(L"at root")));
    // A lone backslash names the root as well.
    EXPECT_EQ(Settings::GetValue(HKEY_CURRENT_USER, L"\\", L"top")->text, L"at root");
    EXPECT_FALSE(Settings::GetValue(HKEY_CURRENT_USER, kKey, L"top")) << "root values leaked into a key";

    ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, kKey, L"v", RegValue::String(L"user")));
    // The three roots are written under the same value name. Each read must see only its own
    // value, and HKEY_CLASSES_ROOT has nothing under kKey.
    ASSERT_TRUE(Settings::SetValue(HKEY_LOCAL_MACHINE, kKey, L"v", RegValue::String(L"machine")));
    ASSERT_TRUE(Settings::SetValue(HKEY_CLASSES_ROOT, L".xmt", L"v", RegValue::String(L"classes")));
    EXPECT_EQ(Settings::GetValue(HKEY_CURRENT_USER, kKey, L"v")->text, L"user");
    EXPECT_EQ(Settings::GetValue(HKEY_LOCAL_MACHINE, kKey, L"v")->text, L"machine");
    EXPECT_FALSE(Settings::GetValue(HKEY_CLASSES_ROOT, kKey, L"v"));
    EXPECT_EQ(Settings::HivePath(HKEY_CURRENT_USER), "") << "the registry has no file of ours";

    ::DWORD type = 0;
    std::vector<BYTE> raw;
    // The HKLM and HKCR values are found raw under their own labelled keys in the relocated tree,
    // beside HKCU.
    EXPECT_TRUE(RawValue(L"HKLM", kKey, L"v", type, raw)) << "the relocated machine root is a key of its own";
    EXPECT_TRUE(RawValue(L"HKCR", L".xmt", L"v", type, raw));
}
