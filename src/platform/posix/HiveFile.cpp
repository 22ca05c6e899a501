/*
 * Converts a RegistryHive to and from the line-based text described in the header. Serialise walks
 * the keys, writing one [path] line per key and one name=type:data line per storable value, with
 * Quote and FormatData doing the escaping. Parse decodes UTF-8 to wide text, splits it into lines,
 * and sends section lines to ParseSectionLine and value lines to ParseValueLine, where a
 * LineReader cursor consumes the line piece by piece. Values attach to the last section seen, and
 * the hive is built in a local and handed over only when every line has parsed.
 */
#include "HiveFile.h"

#include "platform/TextCodec.h"

#include <cstdio>

namespace platform {

namespace {

constexpr const char* kHeader = "; SvAssistant settings hive. Lines: [key path] and \"name\"=type:data.\n";

// ---- writing -------------------------------------------------------------

std::string Quote(const std::wstring& value)
{
    std::string out = "\"";
    for (wchar_t c : value) {
        switch (c) {
        case L'\\': out += "\\\\"; break;
        case L'"': out += "\\\""; break;
        case L'\n': out += "\\n"; break;
        case L'\r': out += "\\r"; break;
        case L'\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F || !text::IsScalarValue(c)) {
                char escape[24];
                std::snprintf(escape, sizeof escape, "\\u{%X}", static_cast<unsigned>(c));
                out += escape;
            } else {
                out += text::WideToUtf8(std::wstring(1, c));
            }
        }
    }
    out += '"';
    return out;
}

std::string FormatData(const RegValue& value)
{
    char buffer[16];
    switch (value.type) {
    case REG_SZ:
        return "sz:" + Quote(value.text);
    case REG_EXPAND_SZ:
        return "expand_sz:" + Quote(value.text);
    case REG_DWORD:
        // Eight zero-padded lowercase hex digits: a dword of 1 becomes dword:00000001, which fits
        // ReadHexNumber's eight-digit limit on the way back.
        std::snprintf(buffer, sizeof buffer, "%08x", static_cast<unsigned>(value.dword));
        return std::string("dword:") + buffer;
    case REG_BINARY: {
        std::string out = "hex:";
        for (size_t i = 0; i < value.binary.size(); ++i) {
            // Bytes {0, 31, 255} give hex:00,1f,ff; an empty blob gives just hex:.
            std::snprintf(buffer, sizeof buffer, i ? ",%02x" : "%02x", value.binary[i]);
            out += buffer;
        }
        return out;
    }
    default:
        // Types other than these four yield an empty string.
        return {};
    }
}

// ---- reading -------------------------------------------------------------

// A cursor over one line, decoded to code points.
class LineReader {
public:
    explicit LineReader(const std::wstring& line) : m_line(line) {}

    bool AtEnd() const { return m_pos >= m_line.size(); }
    wchar_t Peek() const { return AtEnd() ? 0 : m_line[m_pos]; }
    bool Take(wchar_t c)
    {
        // Peek returns 0 at the end, so the AtEnd test keeps Take(0) from succeeding past the last
        // character.
        if (Peek() != c || AtEnd())
            return false;
        ++m_pos;
        return true;
    }
    bool TakeWord(const std::wstring& word)
    {
        // compare clamps the length at the line's end, so a word longer than what remains does not
        // match.
        if (m_line.compare(m_pos, word.size(), word) != 0)
            return false;
        m_pos += word.size();
        return true;
    }
    void SkipBlanks()
    {
        while (Peek() == L' ' || Peek() == L'\t')
            ++m_pos;
    }
    bool ReadQuoted(std::wstring& out, std::string& why);
    bool ReadHexNumber(uint32_t& out, size_t maxDigits);
    bool ReadBytes(std::vector<BYTE>& out);

private:
    bool ReadEscape(std::wstring& out, std::string& why);

    const std::wstring& m_line;
    size_t m_pos = 0;
};

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

bool LineReader::ReadQuoted(std::wstring& out, std::string& why)
{
    if (!Take(L'"')) {
        why = "expected '\"'";
        return false;
    }
    out.clear();
    while (!AtEnd()) {
        // Characters other than the quote and backslash are copied as they are, so a raw tab
        // inside quotes is accepted on read even though Quote escapes it.
        const wchar_t c = m_line[m_pos++];
        if (c == L'"')
            return true;
        if (c != L'\\') {
            out += c;
            continue;
        }
        if (!ReadEscape(out, why))
            return false;
    }
    why = "unterminated quoted text";
    return false;
}

bool LineReader::ReadEscape(std::wstring& out, std::string& why)
{
    // A backslash at the very end of the line reads as 0 and falls to the unknown-escape case.
    const wchar_t c = AtEnd() ? 0 : m_line[m_pos++];
    switch (c) {
    case L'\\': out += L'\\'; return true;
    case L'"': out += L'"'; return true;
    case L'n': out += L'\n'; return true;
    case L'r': out += L'\r'; return true;
    case L't': out += L'\t'; return true;
    case L'u': {
        uint32_t code = 0;
        if (Take(L'{') && ReadHexNumber(code, 8) && Take(L'}')) {
            out += static_cast<wchar_t>(code);
            return true;
        }
        why = "bad \\u{...} escape";
        return false;
    }
    default:
        why = "unknown escape";
        return false;
    }
}

bool LineReader::ReadHexNumber(uint32_t& out, size_t maxDigits)
{
    size_t digits = 0;
    uint32_t value = 0;
    // Reads at most maxDigits digits; if a further hex digit follows, the number is rejected
    // rather than split, so dword:123456789 fails.
    while (digits < maxDigits && HexDigit(Peek()) >= 0) {
        value = value * 16 + static_cast<uint32_t>(HexDigit(Peek()));
        ++m_pos;
        ++digits;
    }
    if (digits == 0 || HexDigit(Peek()) >= 0)
        return false;
    out = value;
    return true;
}

bool LineReader::ReadBytes(std::vector<BYTE>& out)
{
    out.clear();
    SkipBlanks();
    // Nothing after hex: is a valid empty blob.
    if (AtEnd())
        return true;
    do {
        SkipBlanks();
        uint32_t byte = 0;
        if (!ReadHexNumber(byte, 2))
            return false;
        out.push_back(static_cast<BYTE>(byte));
        SkipBlanks();
    } while (Take(L','));
    // Only blanks may follow the last byte; 00,1f, fails because no digit follows the final comma.
    return AtEnd();
}

bool ParseValueLine(const std::wstring& line, std::wstring& name, RegValue& value, std::string& why)
{
    LineReader reader(line);
    // @ stands for the key's default value, stored under an empty name.
    if (reader.Take(L'@')) {
        name.clear();
    } else if (!reader.ReadQuoted(name, why)) {
        return false;
    }
    reader.SkipBlanks();
    if (!reader.Take(L'=')) {
        why = "expected '='";
        return false;
    }
    reader.SkipBlanks();
    value = RegValue{};
    bool ok = false;
    if (reader.TakeWord(L"sz:")) {
        value.type = REG_SZ;
        ok = reader.ReadQuoted(value.text, why);
    } else if (reader.TakeWord(L"expand_sz:")) {
        value.type = REG_EXPAND_SZ;
        ok = reader.ReadQuoted(value.text, why);
    } else if (reader.TakeWord(L"dword:")) {
        value.type = REG_DWORD;
        uint32_t number = 0;
        ok = reader.ReadHexNumber(number, 8);
        value.dword = number;
        if (!ok)
            why = "bad dword";
    } else if (reader.TakeWord(L"hex:")) {
        value.type = REG_BINARY;
        ok = reader.ReadBytes(value.binary);
        if (!ok)
            why = "bad hex bytes";
    } else {
        why = "unknown value type";
    }
    if (!ok)
        return false;
    reader.SkipBlanks();
    if (!reader.AtEnd()) {
        why = "text after the value";
        return false;
    }
    return true;
}

bool ParseSectionLine(const std::wstring& line, std::wstring& path, std::string& why)
{
    // The last ']' ends the path, so ']' may appear inside a key path; only blanks may follow it.
    const size_t close = line.rfind(L']');
    if (close == std::wstring::npos) {
        why = "section without ']'";
        return false;
    }
    for (size_t i = close + 1; i < line.size(); ++i) {
        if (line[i] != L' ' && line[i] != L'\t') {
            why = "text after ']'";
            return false;
        }
    }
    // Takes the text between '[' and that ']', so "[]" gives an empty path, the hive root.
    const auto normalised = RegistryHive::NormalisePath(line.substr(1, close - 1));
    if (!normalised) {
        why = "invalid key path";
        return false;
    }
    path = *normalised;
    return true;
}

std::wstring TrimLineEnd(const std::wstring& line)
{
    size_t end = line.size();
    // Only carriage returns are trimmed, so CRLF text parses like LF text; trailing blanks are
    // left for the value parser to skip.
    while (end > 0 && line[end - 1] == L'\r')
        --end;
    return line.substr(0, end);
}

} // namespace

std::string HiveFile::Serialise(const RegistryHive& hive)
{
    std::string out = kHeader;
    for (const auto& [folded, key] : hive.Keys()) {
        // The root key is written only when it holds values; every other key gets a section even
        // when it is empty.
        if (key.path.empty() && key.values.empty())
            continue;
        out += "\n[" + text::WideToUtf8(key.path) + "]\n";
        for (const auto& value : key.values) {
            if (!RegistryHive::IsStorable(value.data))
                continue;
            out += value.name.empty() ? std::string("@") : Quote(value.name);
            out += '=';
            out += FormatData(value.data);
            out += '\n';
        }
    }
    return out;
}

bool HiveFile::Parse(const std::string& textUtf8, RegistryHive& out, ParseError& error)
{
    std::wstring wide;
    if (!text::Utf8ToWide(textUtf8, wide)) {
        error = {0, "not valid UTF-8"};
        return false;
    }
    RegistryHive hive;
    std::optional<std::wstring> section;
    int lineNumber = 0;
    size_t start = 0;
    while (start < wide.size()) {
        size_t end = wide.find(L'\n', start);
        if (end == std::wstring::npos)
            end = wide.size();
        const std::wstring line = TrimLineEnd(wide.substr(start, end - start));
        // Line numbers count every line, blank and comment lines included, starting at 1.
        start = end + 1;
        ++lineNumber;

        size_t first = line.find_first_not_of(L" \t");
        // Blank lines and lines whose first non-blank character is ';' or '#' are skipped.
        if (first == std::wstring::npos || line[first] == L';' || line[first] == L'#')
            continue;
        const std::wstring entry = line.substr(first);
        std::string why;
        if (entry[0] == L'[') {
            std::wstring path;
            if (!ParseSectionLine(entry, path, why)) {
                error = {lineNumber, why};
                return false;
            }
            // Creating the key here lets a section with no values survive a round trip.
            hive.CreateKey(path);
            section = path;
            continue;
        }
        // A value line before any section fails the parse.
        if (!section) {
            error = {lineNumber, "value before any [key]"};
            return false;
        }
        std::wstring name;
        RegValue value;
        if (!ParseValueLine(entry, name, value, why)) {
            error = {lineNumber, why};
            return false;
        }
        hive.SetValue(*section, name, value);
    }
    // Moved into out only after the whole text has parsed, so a failure leaves out as it was.
    out = std::move(hive);
    return true;
}

} // namespace platform
