#pragma once

#include <curl/curl.h>

namespace basic_net {

// Maps a finished transfer's CURLcode to a result code (NetTypes.h). Codes without
// an entry of their own are logged and become R_FAIL.
int MapCurlResult(CURLcode code);

} // namespace basic_net
