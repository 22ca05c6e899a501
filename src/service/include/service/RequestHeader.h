#pragma once
// The common "header" object of every service request and the service address.
//
// Service address: the host (with an optional ":port", default 8008) comes from
// the environment variable SVASSISTANT_SERVICE, else the settings value
// "service_host" under Software\svassistant\, else "localhost". The scheme is
// the settings value "protocol" (default "http://").

#include "support/jsondata/Data.h"

#include <string>

namespace service {

constexpr int kServicePort = 8008;
constexpr const char* kProductWord = "seravon";

// Fills out with the header object. Empty arguments take their fallbacks:
// the installed version, the supply id "2000", the private cover supply id.
void GetHeader(jsondata::Data* out, const std::wstring& version, const std::wstring& supply,
               const std::wstring& coverSupply);

// The "env" object, built once per process (kernel release numbers, 64/32 bit,
// the OS's PRETTY_NAME, the date it was built, the default browser).
const jsondata::Data& HeaderEnv();

// The scheme from the settings followed by hostAndPath.
std::string BuildServiceUrl(const std::string& hostAndPath);

// "host:port" of the service, the port added when the source gives none.
std::string ServiceHostPort();
// The host alone, without a port (IPv6 addresses without brackets).
std::string ServiceHostName();
// BuildServiceUrl(ServiceHostPort() + path), e.g. path "/v2/seravon/config".
std::string ServiceUrl(const std::string& path);

} // namespace service
