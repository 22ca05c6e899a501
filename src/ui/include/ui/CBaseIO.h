#pragma once
// A byte stream: Read and Write return how many bytes they moved.

namespace minilib {

class CBaseIO {
public:
    virtual ~CBaseIO() = default;
    virtual int Read(void* buffer, int count) = 0;
    virtual int Write(const void* buffer, int count) = 0;
};

} // namespace minilib
