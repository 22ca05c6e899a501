// Turns a proxy password into bytes and back. The text is encoded as UTF-16LE, passed through ARC4
// with a key taken from an MD5 digest of a fixed phrase, and written as hex text with the NEW_
// prefix. ARC4 with the same key both encrypts and decrypts, so Encrypt and Decrypt differ only in
// which way the UTF-16 conversion runs. The define opens the Crypto++ Weak namespace, which holds
// the MD5 and ARC4 classes used here.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include "net/CProxyPasswordCipher.h"

#include <cryptopp/arc4.h>
#include <cryptopp/md5.h>

#include <cstdio>

namespace basic_net {

static const wchar_t kPassPhrase[] = L"otpvsgn_{9H5P2A95-3G48-8N8J-5B33-8S6O9S8X0K42}";
static const char kStoredPrefix[] = "NEW_";

// Code points at or above 0x10000 become surrogate pairs; e.g. U+1F600 gives units D83D and DE00,
// each written low byte first.
static std::vector<uint8_t> ToUtf16Le(const std::wstring& text)
{
    std::vector<uint8_t> out;
    auto put = [&out](uint32_t unit) {
        out.push_back(static_cast<uint8_t>(unit & 0xFF));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    };
    for (wchar_t wc : text) {
        uint32_t c = static_cast<uint32_t>(wc);
        if (c >= 0x10000) {
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

static std::wstring FromUtf16Le(const std::vector<uint8_t>& bytes)
{
    std::wstring out;
    // Bytes pair into units and an odd trailing byte is dropped; a high surrogate joins only a
    // following low surrogate, otherwise it is kept as a lone unit.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint32_t unit = bytes[i] | (bytes[i + 1] << 8);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            uint32_t low = bytes[i + 2] | (bytes[i + 3] << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                out.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                i += 2;
                continue;
            }
        }
        out.push_back(static_cast<wchar_t>(unit));
    }
    return out;
}

// The hash covers as many bytes as the phrase has characters: the first half of
// its UTF-16LE form. That is how the stored values were always keyed.
static std::vector<uint8_t> Rc4Key()
{
    std::wstring phrase(kPassPhrase);
    std::vector<uint8_t> bytes = ToUtf16Le(phrase);
    CryptoPP::Weak::MD5 md5;
    std::vector<uint8_t> digest(CryptoPP::Weak::MD5::DIGESTSIZE);
    md5.CalculateDigest(digest.data(), bytes.data(), phrase.size());
    return digest;
}

static std::vector<uint8_t> Rc4(const std::vector<uint8_t>& input)
{
    // A fresh cipher is keyed on each call, so every call starts the keystream from its beginning
    // and Decrypt undoes Encrypt for the same bytes.
    std::vector<uint8_t> key = Rc4Key();
    CryptoPP::Weak::ARC4 rc4(key.data(), key.size());
    std::vector<uint8_t> output(input.size());
    if (!input.empty())
        rc4.ProcessData(output.data(), input.data(), input.size());
    return output;
}

std::vector<uint8_t> CProxyPasswordCipher::Encrypt(const std::wstring& password)
{
    return Rc4(ToUtf16Le(password));
}

std::wstring CProxyPasswordCipher::Decrypt(const std::vector<uint8_t>& cipher)
{
    return FromUtf16Le(Rc4(cipher));
}

std::string CProxyPasswordCipher::ToStoredText(const std::vector<uint8_t>& cipher)
{
    std::string text = kStoredPrefix;
    char unit[8];
    for (uint8_t byte : cipher) {
        // Each byte takes four hex digits, e.g. 0x3f becomes "003f"; FromStoredText expects
        // exactly that width.
        std::snprintf(unit, sizeof unit, "%04lx", static_cast<unsigned long>(byte));
        text += unit;
    }
    return text;
}

static int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::vector<uint8_t>> CProxyPasswordCipher::FromStoredText(const std::string& text)
{
    // The prefix is optional on input; text without it is parsed as bare hex.
    std::string body = text.rfind(kStoredPrefix, 0) == 0 ? text.substr(sizeof kStoredPrefix - 1) : text;
    if (body.size() % 4 != 0)
        return std::nullopt;
    std::vector<uint8_t> cipher;
    for (size_t i = 0; i < body.size(); i += 4) {
        unsigned value = 0;
        for (size_t k = 0; k < 4; ++k) {
            int digit = HexDigit(body[i + k]);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + digit;
        }
        // A group above 0xFF rejects the whole text, as do a length that is not a multiple of four
        // and any non-hex character.
        if (value > 0xFF)
            return std::nullopt;
        cipher.push_back(static_cast<uint8_t>(value));
    }
    return cipher;
}

// Gives nullopt only for text that does not parse; an empty body decrypts to an empty password.
std::optional<std::wstring> CProxyPasswordCipher::Unprotect(const std::string& stored)
{
    auto cipher = FromStoredText(stored);
    if (!cipher)
        return std::nullopt;
    return Decrypt(*cipher);
}

} // namespace basic_net
