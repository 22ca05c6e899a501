#include "MessageBuffer.h"

#include "Utf8Locale.h"
#include "WideText.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

namespace core_log {

namespace {

// A wide text of this many characters or more converts to at least as many
// bytes and so cannot fit the converted limit: there is no need to format more.
constexpr size_t kWideFormatLimit = MessageBuffer::kWideConvertedLimit;
constexpr size_t kWideInlineChars = 512;

} // namespace

char* MessageBuffer::reserve(size_t bytes)
{
    if (bytes <= kInlineSize) {
        m_text = m_inline;
    } else {
        m_heap.reset(new char[bytes]);
        m_text = m_heap.get();
    }
    return m_text;
}

void MessageBuffer::format(const char* format, va_list args)
{
    m_inline[0] = '\0';
    m_text = m_inline;
    if (!format)
        return;
    Utf8Locale utf8;
    va_list measured;
    va_copy(measured, args);
    const int needed = std::vsnprintf(m_inline, kInlineSize, format, measured);
    va_end(measured);
    if (needed < 0) {
        m_inline[0] = '\0';
        return;
    }
    if (static_cast<size_t>(needed) < kInlineSize)
        return;
    const size_t bytes = std::min(static_cast<size_t>(needed) + 1, kNarrowLimit);
    std::vsnprintf(reserve(bytes), bytes, format, args);
}

void MessageBuffer::format_wide(const wchar_t* format, va_list args)
{
    m_inline[0] = '\0';
    m_text = m_inline;
    if (!format)
        return;
    Utf8Locale utf8;
    const std::wstring translated = translate_wide_format(format);

    // The C library's wide formatting cannot measure: try a small buffer,
    // then the largest one that can still give a message that fits.
    wchar_t small[kWideInlineChars];
    std::unique_ptr<wchar_t[]> large;
    const wchar_t* wide = small;
    va_list attempt;
    va_copy(attempt, args);
    int length = std::vswprintf(small, kWideInlineChars, translated.c_str(), attempt);
    va_end(attempt);
    if (length < 0) {
        large.reset(new wchar_t[kWideFormatLimit]);
        wide = large.get();
        length = std::vswprintf(large.get(), kWideFormatLimit, translated.c_str(), args);
        if (length < 0)
            return; // too long (or not representable): logged as an empty message
    }

    const size_t bytes = utf8_size(wide, static_cast<size_t>(length));
    if (bytes + 1 > kWideConvertedLimit)
        return;
    char* out = reserve(bytes + 1);
    encode_utf8(wide, static_cast<size_t>(length), out);
    out[bytes] = '\0';
}

} // namespace core_log
