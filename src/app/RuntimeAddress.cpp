/*
 * Parses an OLLAMA_HOST style value into scheme, host, port and path, builds the runtime's tags
 * URL from them, and tests with libcurl whether something accepts a TCP connection at that host
 * and port. Fields the value does not give keep the default values a fresh CRuntimeAddress holds.
 */
#include "app/RuntimeAddress.h"

#include <curl/curl.h>

#include <cstdlib>

namespace app {

namespace {

std::string Trimmed(std::string text)
{
    auto isPadding = [](char c) { return c == ' ' || c == '"' || c == '\''; };
    while (!text.empty() && isPadding(text.front()))
        text.erase(text.begin());
    while (!text.empty() && isPadding(text.back()))
        text.pop_back();
    return text;
}

// The port after the last colon of "host:port" or "[v6]:port"; -1 when there is none.
size_t PortColon(const std::string& text)
{
    const bool bracketed = !text.empty() && text.front() == '[';
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return std::string::npos;
    // Without brackets the text has a port only when it holds a single colon, so a bare "::1"
    // stays all host. With brackets, ']' must come right before the last colon: "[::1]:8080" gives
    // position 5.
    const bool isPort = bracketed ? colon > 0 && text[colon - 1] == ']' : text.find(':') == colon;
    return isPort ? colon : std::string::npos;
}

std::string UrlHost(const std::string& host)
{
    // Any host containing ':' is bracketed for use inside a URL.
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

} // namespace

CRuntimeAddress CRuntimeAddress::FromEnvironment()
{
    const char* variable = std::getenv("OLLAMA_HOST");
    // An unset variable parses as empty and yields the defaults.
    return Parse(variable ? variable : "");
}

CRuntimeAddress CRuntimeAddress::Parse(const std::string& value)
{
    CRuntimeAddress address;
    std::string text = Trimmed(value);
    if (text.empty())
        return address;
    if (size_t mark = text.find("://"); mark != std::string::npos) {
        address.m_scheme = text.substr(0, mark);
        // A scheme sets the default port, 443 for "https" and 80 for any other, before an explicit
        // port can replace it.
        address.m_port = address.m_scheme == "https" ? 443 : 80;
        text = text.substr(mark + 3);
    }
    if (size_t slash = text.find('/'); slash != std::string::npos) {
        // The path starts at the first slash after the scheme and loses trailing slashes, so a
        // lone "/" becomes empty.
        address.m_path = text.substr(slash);
        text = text.substr(0, slash);
        while (!address.m_path.empty() && address.m_path.back() == '/')
            address.m_path.pop_back();
    }
    std::string host = text;
    if (size_t colon = PortColon(text); colon != std::string::npos) {
        host = text.substr(0, colon);
        const std::string digits = text.substr(colon + 1);
        char* end = nullptr;
        const long number = std::strtol(digits.c_str(), &end, 10);
        // A bad port such as "host:abc" or "host:70000" still cuts the host at the colon but
        // leaves the port as it was.
        if (!digits.empty() && *end == '\0' && number >= 0 && number <= 65535)
            address.m_port = static_cast<int>(number);
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    // An empty host, as in ":11434", becomes "localhost".
    address.m_host = host.empty() ? "localhost" : host;
    return address;
}

std::string CRuntimeAddress::TagsUrl() const
{
    return m_scheme + "://" + UrlHost(m_host) + ":" + std::to_string(m_port) + m_path + "/api/tags";
}

bool CRuntimeAddress::Answers(long timeoutMs) const
{
    // A failed curl handle counts as no answer.
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    // Only the connection is made: no request is sent, whatever the scheme.
    const std::string url = "http://" + UrlHost(m_host) + ":" + std::to_string(m_port) + "/";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // NOSIGNAL lets the connect timeout work without signals; NOPROXY "*" makes the connection go
    // straight to the host.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    // True only when the connection succeeded within timeoutMs.
    return result == CURLE_OK;
}

} // namespace app
