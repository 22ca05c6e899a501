#pragma once
// Reads a host window's control tree through its inspection socket.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct Control {
    uint32_t identity = 0;
    int id = 0;
    int type = 0;
    uint32_t flags = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::u16string text;
    std::vector<Control> children;

    const Control* Find(int wantedId) const;
    std::string Utf8Text() const;
};

struct Snapshot {
    int mode = 0;
    uint32_t host = 0;
    std::optional<Control> root;   // mode 2: the control under the cursor, if any
};

class InspectClient {
public:
    explicit InspectClient(std::string socketPath) : m_path(std::move(socketPath)) {}
    // Empty when the window answered nothing (unknown mode) or the socket failed.
    std::optional<Snapshot> Query(uint32_t mode) const;
    // The raw reply bytes after the 8-byte header; nullopt when nothing came.
    std::optional<std::vector<uint8_t>> Raw(uint32_t mode) const;

private:
    std::string m_path;
};

} // namespace e2e
