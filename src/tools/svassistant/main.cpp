// svassistant: the wizard that installs the local model runtime, a model and
// the chat client.
//   svassistant [-g VALUE | --game VALUE]
// Exit code 0 after a normal run, 1 when another instance runs or the window
// cannot be made.

#include "app/CSeravonApp.h"
#include "diag/CrashHandler.h"

int main(int argc, char** argv)
{
    core_crash::InstallCrashHandler();
    CSeravonApp& app = CSeravonApp::GetApp();
    app.SetArguments(argc, argv);
    return app.Run();
}
