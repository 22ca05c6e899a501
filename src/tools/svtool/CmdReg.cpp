// svtool reg: read and change the settings store from a terminal.
//
//   reg get ROOT SUBKEY NAME                 prints the value
//   reg set ROOT SUBKEY NAME VALUE [--type sz|expand_sz|dword|binary]
//   reg delete ROOT SUBKEY [NAME]            without NAME the key goes
//
// Text values print as text, dwords in decimal, binary as lowercase hex.
// dword input is decimal or 0x hex; binary input is hex digits (separators
// ' ', ',' and ':' are allowed between bytes). An empty NAME ("") is the
// key's default value.

#include "CommandRegistry.h"

#include "platform/Settings.h"
#include "support/SysUtils.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

using platform::DWORD;
using platform::HKEY;
using platform::RegValue;

namespace {

// Printed to stderr by UsageError ahead of the one-line reason, so every argument mistake also
// shows the full syntax of all three actions.
const char* const kUsage =
    "reg get ROOT SUBKEY NAME | reg set ROOT SUBKEY NAME VALUE [--type sz|expand_sz|dword|binary] | "
    "reg delete ROOT SUBKEY [NAME]";

// Pairs a --type word with the store's value type; ParseType compares names exactly, so "DWORD" or
// "Sz" are not accepted.
struct RegTypeName {
    const char* name;
    DWORD type;
};
// Only these four types can be chosen on set; when no --type is given, RegArgs keeps REG_SZ.
const RegTypeName kTypes[] = {
    {"sz", platform::REG_SZ},
    {"expand_sz", platform::REG_EXPAND_SZ},
    {"dword", platform::REG_DWORD},
    {"binary", platform::REG_BINARY},
};

// Filled by ParseArgs. The subkey and each later word are kept twice: the wide forms go to the
// settings store, and the text forms (subKeyText, restText) are used in messages and, for VALUE,
// as the input that ParseDword and ParseHexBytes read.
struct RegArgs {
    std::string action;
    HKEY root = nullptr;
    std::string rootName;
    std::wstring subKey;
    std::string subKeyText;
    std::vector<std::wstring> rest;      // NAME, VALUE as given
    std::vector<std::string> restText;
    DWORD type = platform::REG_SZ;
};

// Returns svtool::Fail's result, so a caller can hand it straight back as the command's exit code.
int UsageError(const std::string& reason)
{
    std::fprintf(stderr, "usage: svtool %s\n", kUsage);
    return svtool::Fail("reg: " + reason);
}

// Empty optional when the conversion reports failure, so ParseArgs rejects input that is not valid
// UTF-8 instead of storing a mangled name.
std::optional<std::wstring> Wide(const std::string& text)
{
    std::wstring out;
    if (!util::MultiByteToWide(text, out, util::CP_UTF8))
        return std::nullopt;
    return out;
}

// Stored text may hold code points UTF-8 cannot carry; show them as U+FFFD.
std::string Utf8(std::wstring text)
{
    // The text is taken by value, so only the copy is changed. For example, a lone surrogate
    // 0xD800 or a value above 0x10FFFF becomes 0xFFFD before conversion.
    for (wchar_t& c : text) {
        const auto value = static_cast<uint32_t>(c);
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            c = 0xFFFD;
    }
    return util::WideToMultiByte(text, util::CP_UTF8);
}

std::optional<DWORD> ParseType(const std::string& name)
{
    for (const auto& type : kTypes)
        if (name == type.name)
            return type.type;
    return std::nullopt;
}

// "0x1F" gives 31. "0x" alone is too short to count as hex, so it fails the decimal digit check.
// Signs and spaces are rejected here before strtoull, which would otherwise accept "-1".
std::optional<DWORD> ParseDword(const std::string& text)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        return std::nullopt;
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    // ERANGE catches numbers past unsigned long long; the second test catches those from
    // 0x100000000 up to that, e.g. "4294967296".
    if (errno == ERANGE || value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<DWORD>(value);
}

// Separators are dropped wherever they appear, then the digits are read in pairs: "de:ad be"
// becomes "deadbe" and then {0xde, 0xad, 0xbe}. "abc" has an odd digit count and fails; empty text
// gives an empty byte vector.
std::optional<std::vector<platform::BYTE>> ParseHexBytes(const std::string& text)
{
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == ',' || c == ':')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        digits += c;
    }
    if (digits.size() % 2 != 0)
        return std::nullopt;
    std::vector<platform::BYTE> bytes;
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<platform::BYTE>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A dword prints in decimal, and binary prints as two lowercase digits per byte with no
// separators. Every other type, sz and expand_sz included, prints as text.
std::string FormatValue(const RegValue& value)
{
    switch (value.type) {
    case platform::REG_DWORD:
        return std::to_string(value.dword);
    case platform::REG_BINARY: {
        std::string hex;
        // Two hex digits plus the terminating NUL that snprintf writes.
        char pair[3];
        for (platform::BYTE b : value.binary) {
            std::snprintf(pair, sizeof pair, "%02x", b);
            hex += pair;
        }
        return hex;
    }
    default:
        return Utf8(value.text);
    }
}

// Used only in messages; built from the words as typed, e.g. "HKCU\Software\X".
std::string Where(const RegArgs& args)
{
    return args.rootName + "\\" + args.subKeyText;
}

// Splits the words after "reg" into the action, root, subkey, the remaining
// words and an optional --type; the error text is empty on success.
std::string ParseArgs(const std::vector<std::string>& words, RegArgs& args)
{
    std::vector<std::string> positional;
    std::optional<std::string> typeName;
    // --type may stand anywhere, as "--type dword" or "--type=dword", and a later one overrides an
    // earlier one. Every other word, including one starting with "--", is positional.
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--type") {
            if (i + 1 >= words.size())
                return "--type needs a value";
            typeName = words[++i];
        } else if (words[i].rfind("--type=", 0) == 0) {
            typeName = words[i].substr(7);
        } else {
            positional.push_back(words[i]);
        }
    }
    // Action, root and subkey are the minimum for every action; how many NAME and VALUE words each
    // action needs is checked in RunGet, RunSet and RunDelete.
    if (positional.size() < 3)
        return "missing arguments";
    args.action = positional[0];
    args.rootName = positional[1];
    args.root = platform::ParseRootKey(positional[1]);
    if (!args.root)
        return "unknown root '" + positional[1] + "' (HKCU, HKLM or HKCR)";
    args.subKeyText = positional[2];
    // Starts at 2 so the subkey is converted too; index 2 fills subKey, and later words go into
    // rest in their given order.
    for (size_t i = 2; i < positional.size(); ++i) {
        const auto wide = Wide(positional[i]);
        if (!wide)
            return "argument is not valid UTF-8";
        if (i == 2) {
            args.subKey = *wide;
        } else {
            args.rest.push_back(*wide);
            args.restText.push_back(positional[i]);
        }
    }
    // Checked only after the action is known, so "reg get ... --type dword" fails even though the
    // type name is valid.
    if (typeName) {
        if (args.action != "set")
            return "--type applies to set only";
        const auto type = ParseType(*typeName);
        if (!type)
            return "unknown type '" + *typeName + "'";
        args.type = *type;
    }
    return {};
}

int RunGet(const RegArgs& args)
{
    if (args.rest.size() != 1)
        return UsageError("get takes ROOT SUBKEY NAME");
    // A missing key and a missing value both come back empty here, and both are reported as a
    // missing value.
    const auto value = platform::Settings::GetValue(args.root, args.subKey, args.rest[0]);
    if (!value)
        return svtool::Fail("reg: no value '" + args.restText[0] + "' under " + Where(args));
    std::printf("%s\n", FormatValue(*value).c_str());
    return 0;
}

int RunSet(const RegArgs& args)
{
    if (args.rest.size() != 2)
        return UsageError("set takes ROOT SUBKEY NAME VALUE");
    // The text form of VALUE is parsed for dword and binary; for sz and expand_sz the wide form is
    // stored as given, with the chosen type.
    const std::string& text = args.restText[1];
    RegValue value;
    if (args.type == platform::REG_DWORD) {
        const auto number = ParseDword(text);
        if (!number)
            return svtool::Fail("reg: '" + text + "' is not a dword (decimal or 0x hex, at most 0xffffffff)");
        value = RegValue::Dword(*number);
    } else if (args.type == platform::REG_BINARY) {
        auto bytes = ParseHexBytes(text);
        if (!bytes)
            return svtool::Fail("reg: '" + text + "' is not hex bytes");
        value = RegValue::Binary(std::move(*bytes));
    } else {
        value = RegValue::String(args.rest[1], args.type);
    }
    if (!platform::Settings::SetValue(args.root, args.subKey, args.rest[0], value))
        return svtool::Fail("reg: cannot write " + Where(args) + " (" + platform::Settings::HivePath(args.root) + ")");
    return 0;
}

int RunDelete(const RegArgs& args)
{
    if (args.rest.size() > 1)
        return UsageError("delete takes ROOT SUBKEY [NAME]");
    // Without NAME the whole key is deleted. Existence is checked first so that an absent key or
    // value is reported as absent, not as a failed delete.
    if (args.rest.empty()) {
        if (!platform::Settings::KeyExists(args.root, args.subKey))
            return svtool::Fail("reg: no key " + Where(args));
        if (!platform::Settings::DeleteKey(args.root, args.subKey))
            return svtool::Fail("reg: cannot delete " + Where(args));
        return 0;
    }
    if (!platform::Settings::GetValue(args.root, args.subKey, args.rest[0]))
        return svtool::Fail("reg: no value '" + args.restText[0] + "' under " + Where(args));
    if (!platform::Settings::DeleteValue(args.root, args.subKey, args.rest[0]))
        return svtool::Fail("reg: cannot delete '" + args.restText[0] + "' under " + Where(args));
    return 0;
}

int RunReg(const std::vector<std::string>& words)
{
    RegArgs args;
    if (const std::string error = ParseArgs(words, args); !error.empty())
        return UsageError(error);
    // The action word is checked only after ParseArgs has accepted the root and subkey: "reg foo
    // HKCU x" reports an unknown action, but "reg foo" reports missing arguments.
    if (args.action == "get")
        return RunGet(args);
    if (args.action == "set")
        return RunSet(args);
    if (args.action == "delete")
        return RunDelete(args);
    return UsageError("unknown action '" + args.action + "'");
}

} // namespace

SVTOOL_COMMAND("reg",
               "reg get|set|delete ROOT SUBKEY [NAME [VALUE]] [--type sz|expand_sz|dword|binary]"
               "   read, write or delete a value in the settings store",
               RunReg);
