/*
 * Tests the envelope format: plaintext is gzip-compressed, encrypted with AES-128-CBC, then
 * written as Base64 in 72-character lines, each ending in a line feed. It also tests the header
 * check that marks such bodies. Seal and Open wrap the two library functions with kEnvelopeKey and
 * kEnvelopeIv as defaults, so cases can swap in other keys. Vectors made by outside tools check
 * sealing byte for byte and the opening of foreign gzip members. Other cases check the line
 * layout, the error code each failing stage returns, that out stays unchanged on failure, and the
 * inflation limit.
 */
#include "service/Envelope.h"

#include <gtest/gtest.h>

#include <string>

using service::Gzip_Decrypt_AesCbc;
using service::Gzip_Encrypt_AesCbc;
using service::kEnvelopeIv;
using service::kEnvelopeKey;

namespace {

// Vectors made outside this code base: a gzip member framed by hand (header
// 1F 8B 08 00 00000000 00 00, zlib raw deflate level 6, CRC-32, length),
// encrypted with `openssl enc -aes-128-cbc` and Base64-wrapped at 72 columns.
struct Vector {
    // Plaintext and the exact Base64 body expected for it, line feeds included.
    const char* plain;
    const char* body;
};
const Vector kVectors[] = {
    {"{}\n", "Fq80cdtsBvREMH2dh7XX+wjZu677Iuu+srX/0pFS/hk=\n"},
    {"{\n   \"code\" : 0,\n   \"data\" : {\n      \"model\" : [ \"qwen2:7b\" ]\n   }\n}\n",
     "ITUQETjOinLrWkrw4+6oqJCJuNsiF4FwjHKloOHAZa/LdQ7jfwFDYqszJNc8EUATsaZf23zj\n"
     "FfA/oYxaS4Nbnq8eG5Os3LBcsWCJwTMCDsU=\n"},
};

// Passes the size as int; the key and IV default to kEnvelopeKey and kEnvelopeIv.
int Seal(const std::string& plain, std::string* out, const std::string& key = kEnvelopeKey,
         const std::string& iv = kEnvelopeIv)
{
    return Gzip_Encrypt_AesCbc(plain.data(), static_cast<int>(plain.size()), out, key, iv);
}

int Open(const std::string& body, std::string* out, const std::string& key = kEnvelopeKey,
         const std::string& iv = kEnvelopeIv)
{
    return Gzip_Decrypt_AesCbc(body.data(), static_cast<int>(body.size()), out, key, iv);
}

} // namespace

TEST(EnvelopeTest, SealsByteForByteLikeAnIndependentEncoder)
{
    for (const Vector& v : kVectors) {
        std::string body;
        // Sealing must match the outside encoder exactly, which takes the same fixed gzip header
        // and level. Opening the vector must give the plaintext back.
        ASSERT_EQ(0, Seal(v.plain, &body));
        EXPECT_EQ(v.body, body);
        std::string plain;
        ASSERT_EQ(0, Open(v.body, &plain));
        EXPECT_EQ(v.plain, plain);
    }
}

TEST(EnvelopeTest, OpensMembersFromOtherGzipWriters)
{
    // Level 9, a file name, a modification time and OS 3 in the header.
    const std::string body = "Ejxhg77zytMafS8lLzjbLUlssZaRx1lWahpbNbW2iCT0uBj0F0EYFcDCAgnze4rMwIFIyUpE\n"
                             "RjoRG4rKSw4ogw==\n";
    std::string plain;
    ASSERT_EQ(0, Open(body, &plain));
    EXPECT_EQ("{\"code\":0,\"name\":\"\xe6\xa8\xa1\xe5\x9e\x8b\"}", plain);
}

TEST(EnvelopeTest, Base64LinesAreCutAt72AndEveryLineEndsInALineFeed)
{
    // Walk plaintext sizes until the ciphertext's Base64 form is a whole number
    // of 72-character lines (432 cipher bytes = 576 characters), and check the
    // layout on the way, for short last lines too.
    bool sawWholeLines = false;
    std::string text;
    unsigned seed = 1;
    // Stops at the first size whose Base64 length is a multiple of 72, or after 599 sizes.
    for (int n = 1; n < 600 && !sawWholeLines; ++n) {
        // A fixed-seed linear congruential step, so every run builds the same text.
        seed = seed * 1103515245u + 12345u;
        // '!' plus a value from 0 to 89 keeps every character between '!' and 'z'.
        text.push_back(static_cast<char>('!' + (seed >> 16) % 90)); // poorly compressible
        std::string body;
        ASSERT_EQ(0, Seal(text, &body));
        ASSERT_EQ('\n', body.back());
        std::size_t start = 0;
        std::size_t chars = 0;
        while (start < body.size()) {
            const std::size_t end = body.find('\n', start);
            ASSERT_NE(std::string::npos, end);
            const std::size_t line = end - start;
            chars += line;
            ASSERT_GT(line, 0u) << "empty line in body of " << n;
            // Every line but the last must be exactly 72 characters; the last may be shorter but
            // not empty.
            if (end + 1 < body.size()) {
                ASSERT_EQ(72u, line);
            }
            start = end + 1;
        }
        // A multiple of 72 means the last line is full. The character before its line feed must
        // then be Base64, not a second line feed.
        if (chars % 72 == 0) {
            sawWholeLines = true;
            EXPECT_NE('\n', body[body.size() - 2]) << "a whole last line gets exactly one line feed";
        }
        std::string back;
        ASSERT_EQ(0, Open(body, &back));
        ASSERT_EQ(text, back);
    }
    EXPECT_TRUE(sawWholeLines);
}

TEST(EnvelopeTest, RefusesBadArgumentsAndKeys)
{
    std::string out = "untouched";
    EXPECT_EQ(-1, Gzip_Encrypt_AesCbc(nullptr, 3, &out, kEnvelopeKey, kEnvelopeIv));
    // A zero length is refused even with a valid pointer, and every refusal leaves out as it was.
    EXPECT_EQ(-1, Gzip_Encrypt_AesCbc("{}\n", 0, &out, kEnvelopeKey, kEnvelopeIv));
    EXPECT_EQ(-1, Gzip_Decrypt_AesCbc(nullptr, 3, &out, kEnvelopeKey, kEnvelopeIv));
    EXPECT_EQ("untouched", out);

    const std::string shortKey = kEnvelopeKey.substr(0, 15);
    const std::string longKey = kEnvelopeKey + "x";
    const std::string shortIv = kEnvelopeIv.substr(0, 15);
    const std::string longIv = kEnvelopeIv + "x";
    // Keys and IVs one byte shorter and one byte longer than kEnvelopeKey and kEnvelopeIv.
    const std::pair<std::string, std::string> badSets[] = {
        {shortKey, kEnvelopeIv}, {longKey, kEnvelopeIv}, {kEnvelopeKey, shortIv}, {kEnvelopeKey, longIv}};
    for (const auto& [key, iv] : badSets) {
        // Sealing reports a bad key or IV as -3. Opening reports it as -2, the same code it gives
        // for a body that does not decrypt.
        EXPECT_EQ(-3, Seal("{}\n", &out, key, iv));
        EXPECT_EQ(-2, Open(kVectors[0].body, &out, key, iv));
    }
    EXPECT_EQ("untouched", out);
}

TEST(EnvelopeTest, HostileBodiesFailWithTheirCode)
{
    struct Case {
        const char* what;
        std::string body;
        int code;
    };
    // Expected codes by stage: -1 when no Base64 data is found, -2 when the bytes do not decrypt
    // to whole padded blocks, and -3 when the decrypted data is not a valid gzip member.
    const Case cases[] = {
        {"only a line feed", "\n", -1},
        {"no Base64 characters at all", "!!!\n***\n", -1},
        {"Base64 of a partial block", "QUJD\n", -2},
        {"wrong padding", "qF+UQoJLrJ+BJFWTc0tsxJP4OlSePjVhDOxcH08Frls=\n", -2},
        {"a body cut off mid-block", "ITUQETjOinLrWkrw4+6oqJCJuNsiF4FwjHKloOHAZa/L\n",
         -2},
        {"plain JSON, not gzip", "VD6NpIBHtN/GWSYPB56diA==\n", -3},
        {"gzip with a wrong CRC", "Ejxhg77zytMafS8lLzjbLUlssZaRx1lWahpbNbW2iCRqWlQhA4OABVcWnAIS85ZhwkQ87r4f\n"
                                  "T9677EZsaFulXw==\n", -3},
    };
    for (const Case& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(c.code, Open(c.body, &out)) << c.what;
        // A failed open must not write any part of its output.
        EXPECT_EQ("untouched", out) << c.what;
    }
}

TEST(EnvelopeTest, RefusesPayloadsThatInflateBeyondTheLimit)
{
    std::string body;
    // One byte over the limit, all the same character, compresses to a small body, so only the
    // inflated size can trip the limit; opening reports this as -3.
    ASSERT_EQ(0, Seal(std::string(service::kMaxEnvelopePlainSize + 1, '0'), &body));
    EXPECT_LT(body.size(), 1024u * 1024u); // small on the wire, huge inside
    std::string out;
    EXPECT_EQ(-3, Open(body, &out));
}

TEST(EnvelopeTest, MarkerHeadersAreFoundWithoutRegardToCase)
{
    // Both headers must be present. Names and values match without regard to case, and an empty
    // block has neither header.
    const std::pair<const char*, bool> cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Encoding-X: gzip\r\nContent-Encrypt: AES\r\n\r\n", true},
        {"HTTP/1.1 200 OK\r\nCONTENT-ENCRYPT: aes\r\ncontent-encoding-x: GZIP\r\n\r\n", true},
        {"HTTP/1.1 200 OK\r\nContent-Encoding-X: gzip\r\n\r\n", false},
        {"HTTP/1.1 200 OK\r\nContent-Encrypt: AES\r\n\r\n", false},
        {"", false},
    };
    for (const auto& [block, expected] : cases)
        EXPECT_EQ(expected, service::HasEnvelopeMarkers(block)) << block;
}
