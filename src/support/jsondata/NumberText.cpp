#include "NumberText.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>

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

locale_t CLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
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

bool NumberText::ParseDouble(const std::string& text, double* out)
{
    char* end = nullptr;
    double value = CLocale() ? strtod_l(text.c_str(), &end, CLocale()) : std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !ConsumedWhole(text, end))
        return false;
    *out = value;
    return true;
}

} // namespace jsondata
