/*
 * Seals text for the wire and for disk. The plain bytes become a gzip member with a fixed header,
 * are encrypted with AES-CBC and PKCS padding, and are Base64 encoded in 72-character lines.
 * Opening runs the steps backwards and caps the unpacked size. SealEnvelope and OpenEnvelope apply
 * the shared envelope key and IV, while the two underlying functions accept any 16-byte key and
 * IV. HexOf and HasEnvelopeMarkers serve callers that print bytes or check whether response
 * headers announce this envelope.
 */
#include "service/Envelope.h"

#include <algorithm>
#include <cctype>
#include <crypto++/aes.h>
#include <crypto++/base64.h>
#include <crypto++/crc.h>
#include <crypto++/filters.h>
#include <crypto++/gzip.h>
#include <crypto++/modes.h>
#include <crypto++/zdeflate.h>

namespace service {

const std::string kEnvelopeKey = "Rilo#Vex!418736%";
const std::string kEnvelopeIv = "KQXM739104827361";

namespace {

// Both directions accept only a 16-byte key and a 16-byte IV, that is AES-128.
constexpr std::size_t kAesBlock = 16;
constexpr unsigned kDeflateLevel = 6;
// A window of 2^15 = 32768 bytes, the largest deflate allows.
constexpr unsigned kLog2Window = 15;
constexpr int kBase64LineLength = 72;

// The library writes the build system's OS code into its gzip header, so the
// member is framed here to keep the header fixed: no name, no comment, time 0,
// extra flags 0, OS 0.
std::string GzipMember(const std::string& plain)
{
    std::string deflated;
    // Deflator emits a bare deflate stream with no framing of its own, so the gzip header and
    // trailer around it are built by hand below.
    CryptoPP::Deflator deflator(new CryptoPP::StringSink(deflated), kDeflateLevel, kLog2Window, true);
    deflator.Put(reinterpret_cast<const CryptoPP::byte*>(plain.data()), plain.size());
    deflator.MessageEnd();

    CryptoPP::CRC32 crc;
    crc.Update(reinterpret_cast<const CryptoPP::byte*>(plain.data()), plain.size());
    CryptoPP::byte crcBytes[4];
    crc.Final(crcBytes); // already little-endian

    // Magic bytes 1f 8b and method 8 (deflate), followed by zero flags, a zero modification time,
    // zero extra flags and OS code 0.
    static const char header[10] = {0x1f, char(0x8b), 0x08, 0, 0, 0, 0, 0, 0, 0};
    std::string member(header, sizeof(header));
    member += deflated;
    member.append(reinterpret_cast<const char*>(crcBytes), 4);
    // The trailer stores the input length modulo 2^32, least significant byte first, so 300 bytes
    // give 2c 01 00 00.
    const uint32_t size = static_cast<uint32_t>(plain.size());
    for (int i = 0; i < 4; ++i)
        member.push_back(static_cast<char>((size >> (8 * i)) & 0xff));
    return member;
}

// A string sink that refuses to grow beyond a limit.
class BoundedStringSink : public CryptoPP::Bufferless<CryptoPP::Sink> {
public:
    BoundedStringSink(std::string& out, std::size_t limit) : m_out(out), m_limit(limit) {}

    // Throwing instead of truncating makes the whole open fail with -3 rather than return cut-off
    // text. Returning 0 tells the library that every byte was taken.
    size_t Put2(const CryptoPP::byte* inString, size_t length, int, bool) override
    {
        if (m_out.size() + length > m_limit)
            throw CryptoPP::Exception(CryptoPP::Exception::INVALID_DATA_FORMAT, "payload too large");
        m_out.append(reinterpret_cast<const char*>(inString), length);
        return 0;
    }

private:
    std::string& m_out;
    std::size_t m_limit;
};

bool KeySetUpOk(const std::string& key, const std::string& iv)
{
    return key.size() == kAesBlock && iv.size() == kAesBlock;
}

} // namespace

// Returns 0 and puts the Base64 text in out on success. Null or empty input gives -1, and a wrong
// key or IV size or a library error gives -3. out is written only on success.
int Gzip_Encrypt_AesCbc(const char* data, int length, std::string* out, const std::string& key,
                        const std::string& iv)
{
    if (data == nullptr || length <= 0 || out == nullptr)
        return -1;
    if (!KeySetUpOk(key, iv))
        return -3;
    std::string encoded;
    try {
        const std::string member = GzipMember(std::string(data, static_cast<std::size_t>(length)));
        CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption aes;
        aes.SetKeyWithIV(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size(),
                         reinterpret_cast<const CryptoPP::byte*>(iv.data()), iv.size());
        // The source pushes everything through the chain during construction: the gzip member,
        // then CBC with PKCS padding, then Base64 with a line feed every 72 characters.
        CryptoPP::StringSource(
            member, true,
            new CryptoPP::StreamTransformationFilter(
                aes, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(encoded), true, kBase64LineLength),
                CryptoPP::StreamTransformationFilter::PKCS_PADDING));
    } catch (const CryptoPP::Exception&) {
        return -3;
    }
    if (encoded.empty())
        return -1;
    *out = std::move(encoded);
    return 0;
}

// Returns 0 with the plain text in out on success. Input that is null, empty or decodes to nothing
// gives -1, and a wrong key or IV size or a decryption or padding failure gives -2. A damaged gzip
// member, or one that unpacks past kMaxEnvelopePlainSize, gives -3, and out is untouched on any
// failure.
int Gzip_Decrypt_AesCbc(const char* data, int length, std::string* out, const std::string& key,
                        const std::string& iv)
{
    if (data == nullptr || length <= 0 || out == nullptr)
        return -1;
    std::string cipher;
    try {
        // The decoder skips line feeds and anything else outside the alphabet.
        CryptoPP::StringSource(reinterpret_cast<const CryptoPP::byte*>(data), static_cast<std::size_t>(length),
                               true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(cipher)));
    } catch (const CryptoPP::Exception&) {
        return -1;
    }
    if (cipher.empty())
        return -1;
    // The key is checked only after decoding, so input that decodes to nothing reports -1 even
    // when the key is also wrong.
    if (!KeySetUpOk(key, iv))
        return -2;

    std::string member;
    try {
        CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption aes;
        aes.SetKeyWithIV(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size(),
                         reinterpret_cast<const CryptoPP::byte*>(iv.data()), iv.size());
        CryptoPP::StringSource(cipher, true,
                               new CryptoPP::StreamTransformationFilter(
                                   aes, new CryptoPP::StringSink(member),
                                   CryptoPP::StreamTransformationFilter::PKCS_PADDING));
    } catch (const CryptoPP::Exception&) {
        return -2;
    }

    std::string plain;
    try {
        // Gunzip checks the member's header and its trailing CRC and length, and throws when they
        // do not match.
        CryptoPP::StringSource(member, true,
                               new CryptoPP::Gunzip(new BoundedStringSink(plain, kMaxEnvelopePlainSize)));
    } catch (const CryptoPP::Exception&) {
        return -3;
    }
    *out = std::move(plain);
    return 0;
}

int SealEnvelope(const std::string& plain, std::string* out)
{
    return Gzip_Encrypt_AesCbc(plain.data(), static_cast<int>(plain.size()), out, kEnvelopeKey, kEnvelopeIv);
}

int OpenEnvelope(const std::string& body, std::string* out)
{
    return Gzip_Decrypt_AesCbc(body.data(), static_cast<int>(body.size()), out, kEnvelopeKey, kEnvelopeIv);
}

// Lower-case hex, two digits per byte, so the bytes 0a ff give "0aff".
std::string HexOf(const char* data, std::size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0x0f]);
    }
    return hex;
}

// Matching ignores case across the whole block but needs both header lines with one space after
// the colon, so "Content-Encrypt:AES" does not match.
bool HasEnvelopeMarkers(const std::string& headerBlock)
{
    std::string lower(headerBlock);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("content-encoding-x: gzip") != std::string::npos &&
           lower.find("content-encrypt: aes") != std::string::npos;
}

} // namespace service
