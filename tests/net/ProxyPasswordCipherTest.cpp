#include "net/CProxyPasswordCipher.h"

#include <gtest/gtest.h>

using basic_net::CProxyPasswordCipher;

// Worked out independently: RC4 keyed with the MD5 of the first 46 bytes of the
// pass phrase's UTF-16LE form, over the UTF-16LE bytes of "pass".
TEST(ProxyPasswordCipherTest, KnownCiphertext)
{
    EXPECT_EQ(CProxyPasswordCipher::Protect(L"pass"), "NEW_001800dd00bd00e0002b00fe001d0078");
    EXPECT_EQ(CProxyPasswordCipher::Unprotect("NEW_001800dd00bd00e0002b00fe001d0078").value(), L"pass");
    // The same units without the prefix read the same.
    EXPECT_EQ(CProxyPasswordCipher::Unprotect("001800dd00bd00e0002b00fe001d0078").value(), L"pass");
}

TEST(ProxyPasswordCipherTest, RoundTripsAnyText)
{
    for (const std::wstring& password : {std::wstring(), std::wstring(L"p@ss:w0rd;"), std::wstring(L"密码\U0001F511x")})
        EXPECT_EQ(CProxyPasswordCipher::Unprotect(CProxyPasswordCipher::Protect(password)).value(), password);
}

TEST(ProxyPasswordCipherTest, MalformedStoredTextIsRefused)
{
    for (const char* text : {"NEW_001", "NEW_00zz", "NEW_0100", "xyz"})
        EXPECT_FALSE(CProxyPasswordCipher::FromStoredText(text).has_value()) << text;
}
