// svtool header: the common request header every service call carries.

#include "CommandRegistry.h"
#include "service/RequestHeader.h"

#include <cstdio>

namespace {

int RunHeader(const std::vector<std::string>& args)
{
    if (!args.empty())
        return svtool::Fail("usage: svtool header");
    jsondata::Data header;
    service::GetHeader(&header, L"", L"", L"");
    const std::string text = header.ToString();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

} // namespace

SVTOOL_COMMAND("header", "header   print the common request header JSON", RunHeader);
