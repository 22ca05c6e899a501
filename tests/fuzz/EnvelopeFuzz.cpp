// libFuzzer target: the envelope opener and the JSON parsing every service
// answer and the report queue file go through. Any input must give a clean
// return code, never a crash, a hang or unbounded memory.

#include "service/Envelope.h"
#include "support/jsondata/Data.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    std::string plain;
    const int ret = service::Gzip_Decrypt_AesCbc(reinterpret_cast<const char*>(data), static_cast<int>(size), &plain,
                                                 service::kEnvelopeKey, service::kEnvelopeIv);
    if (ret != 0 && !(ret == -1 || ret == -2 || ret == -3))
        __builtin_trap();
    // The opened text, or the raw input when it did not open, goes on to the
    // parser and back out as the program would.
    jsondata::Data tree;
    if (tree.Deserialize(ret == 0 ? plain : std::string(reinterpret_cast<const char*>(data), size))) {
        int code = 0;
        tree.GetInt("code", &code);
        tree.Get("data/model").Size();
        std::string again;
        tree.Serialize(&again);
        std::string sealed;
        if (!again.empty() && service::SealEnvelope(again, &sealed) == 0) {
            std::string back;
            if (service::OpenEnvelope(sealed, &back) != 0 || back != again)
                __builtin_trap();
        }
    }
    return 0;
}
