#pragma once
// Opening a service answer, the steps every service call repeats once its
// transfer has finished: result code, HTTP status 200, the two marker headers
// (the header block is lower-cased first), a body, the envelope, the JSON.
// Each step writes its log line; the first failing one ends the exchange.

#include "net/NetTypes.h"
#include "support/jsondata/Data.h"

#include <string>

namespace service {

enum class ResponseStep {
    Ok,
    NoRecord,     // the completion came without a record
    Transfer,     // ret_code not R_OK
    Status,       // HTTP status other than 200
    NoMarkers,    // "content-encoding-x: gzip" or "content-encrypt: aes" missing
    NoBody,       // no body bytes
    Envelope,     // the body does not open
    Json,         // the opened text is not JSON
};

struct ServiceResponse {
    ResponseStep step = ResponseStep::Ok;
    std::string reason;        // one line for people, empty when Ok
    jsondata::Data answer;     // the parsed object when Ok
};

// Opens finish. prefix starts every log line ("NetCallback" for the
// configuration query, "report net response NetCallback" for the reporter).
ServiceResponse OpenServiceResponse(const basic_net::NetFinishInfo* finish, const std::string& prefix);

// The "code" of an opened answer must be 0 (a missing code counts as -1);
// true when it is, else false with a reason.
bool AnswerCodeIsZero(const jsondata::Data& answer, std::string* reason);

} // namespace service
