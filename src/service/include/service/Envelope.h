#pragma once
// The envelope every service call travels in, in both directions:
//   JSON text -> gzip member (deflate level 6, header 1F 8B 08 00 00000000 00 00)
//   -> AES-128-CBC with PKCS#7 padding -> Base64 in lines of 72, each ending in '\n'.
// The functions keep no state between calls and may run on any thread.

#include <cstddef>
#include <string>

namespace service {

// The key and IV shared by the program and the service (16 ASCII bytes each).
extern const std::string kEnvelopeKey;
extern const std::string kEnvelopeIv;

// Decompressed payloads above this size are refused, so a hostile body cannot
// make the opener allocate without bound.
constexpr std::size_t kMaxEnvelopePlainSize = 64u * 1024u * 1024u;

// 0 and the Base64 text in out; -1 when data is null, length is 0 or the result
// is empty; -3 when compression or encryption fails (a key or IV that is not
// 16 bytes long included).
int Gzip_Encrypt_AesCbc(const char* data, int length, std::string* out, const std::string& key,
                        const std::string& iv);

// 0 and the plain text in out; -1 when the input is empty or decodes to
// nothing; -2 when decryption fails (bad key set-up, length or padding); -3
// when decompression fails (bad gzip header, CRC, length, or too large).
int Gzip_Decrypt_AesCbc(const char* data, int length, std::string* out, const std::string& key,
                        const std::string& iv);

// Convenience forms with the shared key and IV.
int SealEnvelope(const std::string& plain, std::string* out);
int OpenEnvelope(const std::string& body, std::string* out);

// Lowercase hexadecimal ("%02x" per byte), used by the log lines that show bodies.
std::string HexOf(const char* data, std::size_t length);

// Whether a response header block carries both marker headers
// ("Content-Encoding-X: gzip" and "Content-Encrypt: AES"), without regard to case.
bool HasEnvelopeMarkers(const std::string& headerBlock);

} // namespace service
