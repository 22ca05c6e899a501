#pragma once
// The version information a program carries, as named strings
// ("FileVersion" "1.0.0.1", "ProductVersion" "1, 0, 0, 1"). On Linux our
// programs carry them in a section ".sv_version" of NUL-terminated strings,
// alternating name and value, generated from the project version and linked
// into every program that links the support library. On Windows they come
// from the file's VERSIONINFO resource (its first string table).

#include <array>
#include <map>
#include <string>

namespace util {

class FileVersionInfo {
public:
    using Numbers = std::array<unsigned, 4>;

    static constexpr const char* kSectionName = ".sv_version";

    // False when the file carries no version information (on Linux: no ELF
    // file or no version section).
    bool Load(const std::string& path);
    // Parses the section content itself.
    bool Parse(const std::string& content);

    bool Has(const std::string& name) const { return m_strings.count(name) > 0; }
    std::string Get(const std::string& name) const;

    // The four numbers of a version text ("1.0.0.1", "1, 0, 0, 1"): the runs
    // of digits in order, each at most 65535, missing ones 0.
    static Numbers ParseNumbers(const std::string& text);
    static std::wstring FormatNumbers(const Numbers& numbers);

private:
    std::map<std::string, std::string> m_strings;
};

} // namespace util
