// svassistant: the wizard that installs the local model runtime, a model and
// the chat client.
//   svassistant [-g VALUE | --game VALUE] [--help] [--version]
// Exit code 0 after a normal run, 1 when another instance runs or the window
// cannot be made.

#include "ProgramInfo.h"
#include "app/CSeravonApp.h"
#include "diag/CrashHandler.h"

#include <cstdio>

namespace {

void PrintHelp()
{
    std::printf(
        "Usage: svassistant [OPTION]...\n"
        "Install a local large-language-model runtime (Ollama), a model and the Chatbox\n"
        "chat client in a few clicks: the wizard SV模型管家.\n"
        "\n"
        "The wizard asks the service for the catalogue of models, marks those already\n"
        "installed, and lets you pick a model and a folder. It then downloads the runtime,\n"
        "the model package and the chat client, unpacks them with 7z, points the runtime\n"
        "at the models (OLLAMA_MODELS), starts it, opens the chat client and closes\n"
        "itself. When a finished installation is found at start, the runtime start and\n"
        "the chat client are one click away. Only one instance runs at a time.\n"
        "\n"
        "  -g, --game=VALUE  accepted for compatibility; it has no effect\n"
        "  -h, --help        display this help and exit\n"
        "      --version     output version information and exit\n"
        "\n"
        "Exit status:\n"
        "  0  after a normal run\n"
        "  1  when another instance is running, or when no window can be made (no display)\n");
}

} // namespace

int main(int argc, char** argv)
{
    switch (tools::FindInfoRequest(argc, argv)) {
    case tools::InfoRequest::Help:
        PrintHelp();
        return 0;
    case tools::InfoRequest::Version:
        tools::PrintVersion("svassistant");
        return 0;
    case tools::InfoRequest::None:
        break;
    }
    core_crash::InstallCrashHandler();
    CSeravonApp& app = CSeravonApp::GetApp();
    app.SetArguments(argc, argv);
    return app.Run();
}
