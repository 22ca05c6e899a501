#pragma once
// UTF-8 <-> UTF-16 conversion for the framework's wide strings (Pango and file
// names speak UTF-8). Invalid input becomes U+FFFD rather than failing.

#include <string>

namespace miniskin {

class TextUtf {
public:
    static std::string ToUtf8(const std::wstring& text);
    static std::string ToUtf8(const wchar_t* text, int length);
    static std::wstring FromUtf8(const std::string& text);
};

} // namespace miniskin
