#pragma once
// Number text as the tree keeps it: formatting ("%d", "%u", "%f") and strict
// parsing (the whole text, base 16 after "0x", no silent overflow). Independent
// of the process locale, so a comma locale cannot change what is written.

#include <cstdint>
#include <string>

namespace jsondata {

class NumberText {
public:
    static std::string FormatInt(long long value);
    static std::string FormatUInt(unsigned long long value);
    // Fixed notation with six decimals, as "%f" in the C locale.
    static std::string FormatReal(double value);

    static bool ParseInt64(const std::string& text, std::int64_t* out);
    // Refuses a minus sign rather than wrapping "-1" round to the maximum.
    static bool ParseUInt64(const std::string& text, std::uint64_t* out);
    // A double beyond the range of double is refused, not rounded to
    // infinity or zero.
    static bool ParseDouble(const std::string& text, double* out);
};

} // namespace jsondata
