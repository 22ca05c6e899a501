/*
 * Queries a window over a Unix stream socket: Raw sends a four-byte mode, reads the whole reply
 * and strips its eight-byte header, then Query parses the payload with Reader into a Snapshot
 * whose root is a Control tree. Every number on the wire is little-endian, built from 16-bit
 * units. Control::Find searches that tree depth first, and Control::Utf8Text turns a control's
 * UTF-16 text into UTF-8 for comparison with test strings.
 */
#include "InspectClient.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace e2e {
namespace {

// Holds only a reference to the bytes, so the vector must outlive the reader; a read that would
// pass the end returns false.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    bool U16(uint32_t& v)
    {
        if (m_at + 2 > m_bytes.size()) return false;
        v = uint32_t(m_bytes[m_at]) | (uint32_t(m_bytes[m_at + 1]) << 8);
        m_at += 2;
        return true;
    }
    bool U32(uint32_t& v)
    {
        uint32_t lo = 0, hi = 0;
        if (!U16(lo) || !U16(hi)) return false;
        // Two 16-bit halves, low first: bytes 34 12 78 56 give 0x56781234.
        v = lo | (hi << 16);
        return true;
    }
    // A record is nine 32-bit words (identity, id, type, flags, left, top, right, bottom, text
    // length), then that many UTF-16 units, then one more word; a child count and that many child
    // records follow only when recursive is set and the type is 100 or above.
    bool Record(Control& c, bool recursive)
    {
        uint32_t id, type, left, top, right, bottom, count, info;
        if (!U32(c.identity) || !U32(id) || !U32(type) || !U32(c.flags) || !U32(left) || !U32(top) || !U32(right) ||
            !U32(bottom) || !U32(count))
            return false;
        // Wire words are reinterpreted as signed, so 0xFFFFFFF6 becomes -10.
        c.id = int(id);
        c.type = int(type);
        c.left = int(left);
        c.top = int(top);
        c.right = int(right);
        c.bottom = int(bottom);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t unit;
            if (!U16(unit)) return false;
            c.text += char16_t(unit);
        }
        if (!U32(info)) return false;   // the base record's extra word
        if (!recursive || c.type < 100) return true;
        uint32_t children;
        if (!U32(children)) return false;
        c.children.resize(children);
        for (Control& child : c.children)
            if (!Record(child, true)) return false;
        return true;
    }
    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_at = 0;
};

} // namespace

const Control* Control::Find(int wantedId) const
{
    if (id == wantedId) return this;
    for (const Control& child : children)
        if (const Control* found = child.Find(wantedId)) return found;
    return nullptr;
}

std::string Control::Utf8Text() const
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate joins the next unit into one code point: D83D DE00 gives 0x1F600, which
        // is then written as four bytes.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three-byte form, e.g. U+4E2D gives E4 B8 AD.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::optional<std::vector<uint8_t>> InspectClient::Raw(uint32_t mode) const
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, m_path.c_str(), sizeof(address.sun_path) - 1);
    timeval tv{10, 0};
    // A ten-second receive timeout ends the read loop if the window never closes the connection.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    const uint8_t request[4] = {uint8_t(mode), uint8_t(mode >> 8), uint8_t(mode >> 16), uint8_t(mode >> 24)};
    if (::send(fd, request, sizeof(request), MSG_NOSIGNAL) != 4) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        // Zero means the peer closed and a negative value means an error or timeout; either way,
        // the bytes received so far are checked below.
        if (n <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    if (bytes.size() < 8) return std::nullopt;
    const uint32_t length = uint32_t(bytes[4]) | (uint32_t(bytes[5]) << 8) | (uint32_t(bytes[6]) << 16) | (uint32_t(bytes[7]) << 24);
    // Byte 0 must be 1, and the reply must be exactly the header plus the length in bytes 4 to 7,
    // so a truncated or over-long reply yields nullopt.
    if (bytes[0] != 1 || bytes.size() != 8 + size_t(length)) return std::nullopt;
    return std::vector<uint8_t>(bytes.begin() + 8, bytes.end());
}

std::optional<Snapshot> InspectClient::Query(uint32_t mode) const
{
    auto raw = Raw(mode);
    if (!raw) return std::nullopt;
    Reader reader(*raw);
    Snapshot snapshot;
    uint32_t version = 0, answeredMode = 0;
    // The payload starts with a 16-bit version, which must be 4, then the 16-bit answered mode and
    // the 32-bit host.
    if (!reader.U16(version) || version != 4 || !reader.U16(answeredMode) || !reader.U32(snapshot.host)) return std::nullopt;
    snapshot.mode = int(answeredMode);
    if (reader.AtEnd()) return snapshot;
    Control root;
    // Child records are read only when the answered mode is 1; any bytes left after the record
    // make the whole reply invalid.
    if (!reader.Record(root, answeredMode == 1) || !reader.AtEnd()) return std::nullopt;
    snapshot.root = std::move(root);
    return snapshot;
}

} // namespace e2e
