#pragma once
// The formatted message of one log call. Short messages stay in an inline
// buffer; only a message that does not fit allocates, and then exactly its
// measured size.
//
// Limits:
//   narrow: at most 10,485,759 characters (a 10,485,760-byte buffer with its
//           NUL); longer text is cut.
//   wide:   the UTF-8 form with its NUL must fit 10,240 bytes, else the
//           message is empty (never cut).

#include <cstdarg>
#include <cstddef>
#include <memory>

namespace core_log {

class MessageBuffer {
public:
    static constexpr size_t kNarrowLimit = 0xA00000;
    static constexpr size_t kWideConvertedLimit = 10240;

    MessageBuffer() = default;
    MessageBuffer(const MessageBuffer&) = delete;
    MessageBuffer& operator=(const MessageBuffer&) = delete;

    void format(const char* format, va_list args);
    void format_wide(const wchar_t* format, va_list args);

    const char* c_str() const { return m_text; }

private:
    char* reserve(size_t bytes);

    static constexpr size_t kInlineSize = 1024;
    char m_inline[kInlineSize];
    std::unique_ptr<char[]> m_heap;
    char* m_text = m_inline;
};

} // namespace core_log
