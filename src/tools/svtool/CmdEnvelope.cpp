// svtool envelope encode|decode [FILE]: seals JSON text in the service envelope,
// or opens an envelope and prints the text inside.

#include "CommandRegistry.h"
#include "service/Envelope.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace {

// args[0] is the mode, so FILE is args[1]. Without it, all of standard input is read. A file is
// read in binary, byte for byte.
bool ReadInput(const std::vector<std::string>& args, std::string* text, std::string* reason)
{
    if (args.size() < 2) {
        std::ostringstream all;
        all << std::cin.rdbuf();
        *text = all.str();
        return true;
    }
    std::ifstream in(args[1], std::ios::binary);
    if (!in) {
        *reason = "cannot read " + args[1];
        return false;
    }
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Turns the negative codes from OpenEnvelope into readable text. Any other code is "unknown
// failure".
const char* DecodeFailure(int code)
{
    switch (code) {
    case -1:
        return "the input holds no Base64 data";
    case -2:
        return "decryption failed (wrong key, length or padding)";
    case -3:
        return "decompression failed (not gzip, bad CRC or length, or too large)";
    default:
        return "unknown failure";
    }
}

int RunEnvelope(const std::vector<std::string>& args)
{
    if (args.empty() || args.size() > 2 || (args[0] != "encode" && args[0] != "decode"))
        return svtool::Fail("usage: svtool envelope encode|decode [FILE]");
    std::string input;
    std::string reason;
    if (!ReadInput(args, &input, &reason))
        return svtool::Fail(reason);
    std::string output;
    if (args[0] == "encode") {
        const int ret = service::SealEnvelope(input, &output);
        // An encoding failure on empty input gets its own message; other failures show the numeric
        // code.
        if (ret != 0)
            return svtool::Fail(input.empty() ? "nothing to encode" : "encoding failed (" + std::to_string(ret) + ")");
    } else {
        const int ret = service::OpenEnvelope(input, &output);
        if (ret != 0)
            return svtool::Fail(std::string("the envelope does not open: ") + DecodeFailure(ret) + " (" +
                                std::to_string(ret) + ")");
    }
    // The output is written as raw bytes with no newline added, so it can be piped or compared
    // exactly.
    std::fwrite(output.data(), 1, output.size(), stdout);
    return 0;
}

} // namespace

SVTOOL_COMMAND("envelope", "envelope encode|decode [FILE]   seal JSON text in the service envelope, or open one",
               RunEnvelope);
