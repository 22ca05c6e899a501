/*
 * Single application object that sets up the display and skin, allows one running instance, reads
 * the --game option, opens the main window and runs the message loop. Run calls InitInstance, then
 * the loop only on success, and ExitInstance in both cases, so SetArguments must be called before
 * Run. A start that finds the instance lock taken rings the doorbell so the running instance comes
 * forward, then exits with 1. On exit, queued usage reports are sent only when a main window
 * existed.
 */
#include "app/CSeravonApp.h"

#include "app/CSeravonWindow.h"
#include "app/SkinFolder.h"
#include "app/WizardIds.h"
#include "diag/Log.h"
#include "platform/CommandLine.h"
#include "platform/EventLoop.h"
#include "platform/KnownFolders.h"
#include "service/Report.h"
#include "support/SysUtils.h"
#include "ui/CAppSkin.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CWindowSystem.h"

#include <getopt.h>

namespace {

// Each argument is quoted and joined with single spaces; for example, {"a", "b"} becomes quoted a,
// a space, quoted b. The result is used only for the log.
std::string JoinCommandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty())
            line += ' ';
        line += platform::CommandLine::Quote(argument);
    }
    return line;
}

} // namespace

CSeravonApp& CSeravonApp::GetApp()
{
    // The instance is built on the first call and lives until the process ends.
    static CSeravonApp app;
    return app;
}

CSeravonApp::CSeravonApp() = default;
CSeravonApp::~CSeravonApp() = default;

void CSeravonApp::SetArguments(int argc, char** argv)
{
    // The copy includes argv[0], the program name.
    m_arguments.assign(argv, argv + argc);
}

int CSeravonApp::Run()
{
    // ExitInstance still runs on failure to undo the skin and report set-up; its return value is
    // dropped in favour of 1.
    if (!InitInstance()) {
        ExitInstance();
        return 1;
    }
    platform::RunMessageLoop();
    return ExitInstance();
}

bool CSeravonApp::InitInstance()
{
    SetUpSkin();
    service::InitReport("");
    SVLOG("InitInstance pszCmdLine:%s", JoinCommandLine(m_arguments).c_str());
    // False only when another process holds the lock. The request to the running instance is made,
    // and this start then stops whatever the answer was.
    if (!CheckAssistHadExistById()) {
        SVLOG("InitInstance CheckAssistHadExistById FAILED");
        AskRunningInstanceForward();
        return false;
    }
    // m_game stays empty when no --game or -g option is given.
    m_game = ParseGameOption(m_arguments);
    // A window that already exists means set-up already finished, so no second window is made.
    if (m_mainWindow)
        return true;
    return CreateMainWindow();
}

void CSeravonApp::SetUpSkin()
{
    // The display comes first: the scaled font sizes depend on its DPI.
    m_hasDisplay = miniwnd::CWindowSystem::InitDisplay();
    miniskin::CSkinMgr::GetInstance()->Init(0, 0, 0);
    miniskin::CAppSkin::Setup(ChooseSkinFolder(util::GetAppDir()));
    CSeravonWindow::AddSkinStyles();
}

bool CSeravonApp::CreateMainWindow()
{
    // Without a display no window can show the error, so it also goes to stderr.
    if (!m_hasDisplay) {
        SVLOG("InitInstance no display");
        std::fprintf(stderr, "svassistant: no display (DISPLAY or WAYLAND_DISPLAY)\n");
        return false;
    }
    m_mainWindow = std::make_unique<CSeravonWindow>();
    m_mainWindow->SetPaintHook(m_paintHook);
    // The window is 780 by 680 at 96 DPI, scaled. On failure the pointer is reset, so ExitInstance
    // sees no window and skips sending reports.
    if (!m_mainWindow->Create(0, L"GPUISkin", L"SV模型管家", CSeravonWindow::kStyle, 0, 0, miniskin::ScaleX(780),
                              miniskin::ScaleY(680), nullptr)) {
        SVLOG("InitInstance create main window failed");
        m_mainWindow.reset();
        return false;
    }
    miniwnd::CWindowSystem::ShowWindow(m_mainWindow->GetHwnd(), miniwnd::SW_SHOWNORMAL);
    // This sends the first paint synchronously, right after the window is shown.
    platform::SendMessage(m_mainWindow->GetHwnd(), miniskin::WM_PAINT, 0, 0);
    // A later start that is refused asks for this window through the doorbell.
    if (!m_doorbell.Listen(m_mainWindow->GetHwnd(), wizard::WM_COME_FORWARD))
        SVLOG("InitInstance cannot listen for other starts at %s", m_doorbell.Place().c_str());
    // A doorbell that cannot listen is only logged; the window still runs.
    return true;
}

bool CSeravonApp::AskRunningInstanceForward()
{
    // The answer is only logged; the caller returns false whether or not the running instance
    // heard.
    const bool heard = m_doorbell.Ring();
    SVLOG("InitInstance the running instance %s", heard ? "brings its window forward" : "did not answer");
    return heard;
}

bool CSeravonApp::CheckAssistHadExistById()
{
    SVLOG("CheckAssistHadExistById szMutex:%s", kMutexName);
    // Acquire joins the folder and the name directly, then adds ".lock".
    const CInstanceLock::Outcome outcome = m_instanceLock.Acquire(platform::RuntimeDir(), kMutexName);
    if (outcome == CInstanceLock::Outcome::HeldElsewhere) {
        SVLOG("CheckTipsHadExistById CreateMutex Had Existed");
        return false;
    }
    // A lock file that cannot be made does not keep the program from running.
    if (outcome == CInstanceLock::Outcome::Failed)
        SVLOG("CheckAssistHadExistById cannot lock %s", m_instanceLock.Path().c_str());
    // Both a taken lock and a lock that could not be made (Failed) let the program run.
    return true;
}

std::string CSeravonApp::ParseGameOption(const std::vector<std::string>& arguments)
{
    // getopt_long may reorder the array it is given, so it works on copies and m_arguments stays
    // as it was; the extra nullptr ends argv.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    static const option kOptions[] = {{"game", required_argument, nullptr, 'g'}, {nullptr, 0, nullptr, 0}};
    std::string game;
    const int savedOpterr = opterr;
    // With opterr at 0, getopt prints nothing for options it does not know. The old value is put
    // back afterwards.
    opterr = 0;
    optind = 0;   // GNU: start a fresh scan
    int code;
    while ((code = getopt_long(static_cast<int>(copies.size()), argv.data(), "g:", kOptions, nullptr)) != -1) {
        if (code == 'g' && optarg != nullptr)
            game = optarg;
    }
    opterr = savedOpterr;
    // optind goes back to 1, the usual start, for any later getopt use. For example, "--game abc"
    // or "-g abc" gives "abc", and when the option repeats the last one wins.
    optind = 1;
    return game;
}

// Usage events queued during the run are sent before the process ends (the
// window is gone by then); what cannot be sent in time stays in the queue file
// for the next run.
void CSeravonApp::DrainReports()
{
    // A shorter tick interval is set for the drain, which is limited to kReportDrainMs.
    service::CReport::Instance().SetTickInterval(kReportDrainTickMs);
    service::SendQueuedReports(kReportDrainMs);
}

int CSeravonApp::ExitInstance()
{
    SVLOG("ExitInstance");
    // This is read before the reset below clears the pointer.
    const bool ranWindow = m_mainWindow != nullptr;
    // Listening stops before the window is destroyed, so a ring from another start cannot reach a
    // window that is gone.
    m_doorbell.StopListening();
    m_mainWindow.reset();
    if (ranWindow)
        DrainReports();
    // The report service is shut down only after the drain.
    service::UnintReport();
    miniskin::CSkinMgr::GetInstance()->Clear();
    return 0;
}
