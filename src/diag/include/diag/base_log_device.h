#pragma once
// A destination for finished log lines. A line carries no line break and no
// terminating NUL; the device adds whatever framing it needs.

#include <cstdint>

namespace core_log {

class base_log_device {
public:
    virtual ~base_log_device();
    // Delivers one whole line of `length` bytes. Failures are swallowed: logging
    // never reports back to its caller.
    virtual void write(const char* line, uint32_t length) = 0;
};

} // namespace core_log
