/*
 * Reads a program's version strings, stored as alternating NUL-terminated names and values, into a
 * name-to-value map, and turns a version text into four numbers and back into dotted form.
 */
#include "FileVersionInfo.h"

#include <algorithm>
#include <cstdio>

namespace util {

bool FileVersionInfo::Parse(const std::string& content)
{
    m_strings.clear();
    size_t pos = 0;
    while (pos < content.size()) {
        size_t nameEnd = content.find('\0', pos);
        // An empty name or a name without its closing NUL ends the parse; pairs read so far stay,
        // and a repeated name keeps its last value.
        if (nameEnd == std::string::npos || nameEnd == pos)
            break;
        size_t valueEnd = content.find('\0', nameEnd + 1);
        if (valueEnd == std::string::npos)
            break;
        m_strings[content.substr(pos, nameEnd - pos)] = content.substr(nameEnd + 1, valueEnd - nameEnd - 1);
        pos = valueEnd + 1;
    }
    return !m_strings.empty();
}

std::string FileVersionInfo::Get(const std::string& name) const
{
    auto it = m_strings.find(name);
    return it == m_strings.end() ? std::string() : it->second;
}

FileVersionInfo::Numbers FileVersionInfo::ParseNumbers(const std::string& text)
{
    Numbers numbers{};
    size_t count = 0;
    // Digit runs beyond the fourth are ignored; "70000.2" gives {65535, 2, 0, 0} because each
    // value is clamped as it grows.
    for (size_t pos = 0; pos < text.size() && count < numbers.size();) {
        if (text[pos] < '0' || text[pos] > '9') {
            ++pos;
            continue;
        }
        unsigned value = 0;
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
            value = std::min(value * 10 + static_cast<unsigned>(text[pos] - '0'), 0xFFFFu);
        numbers[count++] = value;
    }
    return numbers;
}

std::wstring FileVersionInfo::FormatNumbers(const Numbers& numbers)
{
    wchar_t text[64];
    std::swprintf(text, sizeof text / sizeof text[0], L"%u.%u.%u.%u", numbers[0], numbers[1], numbers[2], numbers[3]);
    return text;
}

} // namespace util
