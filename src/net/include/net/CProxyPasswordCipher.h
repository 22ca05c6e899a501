#pragma once
// Protection of the stored proxy password: RC4 with a 128-bit key that is the MD5
// of a fixed pass phrase (the first 46 bytes of its UTF-16LE form), applied to the
// password's UTF-16LE bytes. The stored text is "NEW_" followed by four hex digits
// ("%04lx") per ciphertext byte; text without the prefix is read the same way.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace basic_net {

class CProxyPasswordCipher {
public:
    static std::vector<uint8_t> Encrypt(const std::wstring& password);
    static std::wstring Decrypt(const std::vector<uint8_t>& cipher);

    static std::string ToStoredText(const std::vector<uint8_t>& cipher);
    // Null when the text is not a whole number of four-digit hex units.
    static std::optional<std::vector<uint8_t>> FromStoredText(const std::string& text);

    // Round trip helpers used by the stored proxy settings.
    static std::string Protect(const std::wstring& password) { return ToStoredText(Encrypt(password)); }
    static std::optional<std::wstring> Unprotect(const std::string& stored);
};

} // namespace basic_net
