// svtool id: the machine identifier as the request header carries it.

#include "CommandRegistry.h"
#include "service/SeqIDGen.h"

#include <cstdio>

namespace {

int RunId(const std::vector<std::string>& args)
{
    if (!args.empty())
        return svtool::Fail("usage: svtool id");
    std::printf("%s\n", service::CSeqIDGen::Instance().GetIdHex().c_str());
    return 0;
}

} // namespace

SVTOOL_COMMAND("id", "id   print the machine identifier (32 lowercase hexadecimal digits)", RunId);
