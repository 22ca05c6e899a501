// svtool model-installed NAME: asks the local runtime whether NAME is installed
// (the same substring test the catalogue uses).

#include "CommandRegistry.h"

#include "app/OllamaImpl.h"

#include <cstdio>

namespace {

int RunModelInstalled(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return svtool::Fail("usage: model-installed NAME");
    COllamaImpl ollama;
    if (ollama.CheckModelInstalled(args[0])) {
        std::printf("%s is installed\n", args[0].c_str());
        return 0;
    }
    std::printf("%s is not installed (or %s did not answer)\n", args[0].c_str(), COllamaImpl::TagsUrl().c_str());
    return 1;
}

} // namespace

SVTOOL_COMMAND("model-installed", "model-installed NAME   ask the local runtime whether model NAME is installed",
               RunModelInstalled);
