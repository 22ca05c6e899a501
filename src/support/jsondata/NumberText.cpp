#include "NumberText.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace jsondata {

namespace {

int BaseOf(const std::string& text)
{
    return text.compare(0, 2, "0x") == 0 ? 16 : 10;
}

// True when strto* stopped at the real end of the text (an embedded NUL
// would otherwise end the parse early and pass) after reading something.
bool ConsumedWhole(const std::string& text, const char* end)
{
    return !text.empty() && end == text.c_str() + text.size();
}

bool StartsWithMinus(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\n\v\f\r");
    return first != std::string::npos && text[first] == '-';
}

bool StartsWithHexPrefix(std::string_view text)
{
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

} // namespace

std::string NumberText::FormatInt(long long value)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string NumberText::FormatUInt(unsigned long long value)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string NumberText::FormatReal(double value)
{
    // The widest fixed-notation double has 309 integer digits.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return "0.000000";
    return std::string(buffer, result.ptr);
}

bool NumberText::ParseInt64(const std::string& text, std::int64_t* out)
{
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text.c_str(), &end, BaseOf(text));
    if (errno == ERANGE || end == text.c_str() || !ConsumedWhole(text, end))
        return false;
    *out = value;
    return true;
}

bool NumberText::ParseUInt64(const std::string& text, std::uint64_t* out)
{
    if (StartsWithMinus(text))
        return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), &end, BaseOf(text));
    if (errno == ERANGE || end == text.c_str() || !ConsumedWhole(text, end))
        return false;
    *out = value;
    return true;
}

// The forms strtod reads in the C locale (leading white space, a sign, "0x"
// hexadecimal, "inf", "nan"), read by std::from_chars, which never looks at
// the locale: a decimal comma in the user's locale changes nothing.
bool NumberText::ParseDouble(const std::string& text, double* out)
{
    std::string_view rest(text);
    size_t first = rest.find_first_not_of(" \t\n\v\f\r");
    if (first == std::string_view::npos)
        return false;
    rest.remove_prefix(first);
    bool negative = rest.front() == '-';
    if (rest.front() == '-' || rest.front() == '+')
        rest.remove_prefix(1);
    std::chars_format format = std::chars_format::general;
    if (StartsWithHexPrefix(rest)) {
        rest.remove_prefix(2);
        format = std::chars_format::hex;
    }
    // from_chars takes no sign of its own after ours.
    if (rest.empty() || rest.front() == '-' || rest.front() == '+')
        return false;
    double value = 0;
    auto result = std::from_chars(rest.data(), rest.data() + rest.size(), value, format);
    // Out of range (beyond the largest double or below the smallest) is no
    // number here rather than infinity or zero in its place.
    if (result.ec != std::errc() || result.ptr != rest.data() + rest.size())
        return false;
    *out = negative ? -value : value;
    return true;
}

} // namespace jsondata
