/*
 * Translates libcurl result codes into the library's R_ codes. Eight codes have their own value;
 * any other code is logged with its number and reported as R_FAIL.
 */
#include "net/CurlResult.h"

#include "diag/Log.h"
#include "net/NetTypes.h"

namespace basic_net {

int MapCurlResult(CURLcode code)
{
    switch (code) {
    case CURLE_OK: return R_OK;
    case CURLE_UNSUPPORTED_PROTOCOL: return R_PROTOCOL;
    case CURLE_COULDNT_RESOLVE_HOST: return R_RESOLVE;
    case CURLE_COULDNT_CONNECT: return R_CONNECT;
    case CURLE_PARTIAL_FILE: return R_PARTIAL;
    case CURLE_WRITE_ERROR: return R_WRITE;
    case CURLE_OPERATION_TIMEDOUT: return R_TIMEOUT;
    case CURLE_SSL_CONNECT_ERROR: return R_SSL_CONNECT;
    default:
        SVLOG("libcurl error code is %d", static_cast<int>(code));
        return R_FAIL;
    }
}

} // namespace basic_net
