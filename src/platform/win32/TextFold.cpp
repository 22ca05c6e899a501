#include "platform/TextCodec.h"

#include "Win32Include.h"

namespace platform::text {

// The system's own lower-casing, the one the registry matches names under.
std::wstring FoldCase(const std::wstring& text)
{
    std::wstring folded(text);
    if (!folded.empty())
        ::CharLowerBuffW(folded.data(), static_cast<DWORD>(folded.size()));
    return folded;
}

} // namespace platform::text
