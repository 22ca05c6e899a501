#pragma once
// The application object: start-up, the one message loop and the clean-up.
//
// Exit codes follow the Linux convention: 0 after a normal run, 1 when start-up
// refused to go on (another instance runs, or the main window could not be
// created).

#include "app/CInstanceLock.h"
#include "platform/InstanceDoorbell.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSeravonWindow;

class CSeravonApp {
public:
    // How long the end of a run waits for queued usage events to be sent.
    static constexpr uint64_t kReportDrainMs = 5000;
    static constexpr unsigned kReportDrainTickMs = 200;
    static constexpr const char* kMutexName = "Seravon-assistant-3FE16C8A-358C-47CD-B3DD-2DBA6D1779BD";

    // The process-wide application object.
    static CSeravonApp& GetApp();

    CSeravonApp();
    virtual ~CSeravonApp();
    CSeravonApp(const CSeravonApp&) = delete;
    CSeravonApp& operator=(const CSeravonApp&) = delete;

    // InitInstance, the message loop, ExitInstance; returns the exit code.
    virtual int Run();
    // True when the main window was created and shown.
    virtual bool InitInstance();
    virtual int ExitInstance();

    // The program's arguments (argv[0] included), kept before Run.
    void SetArguments(int argc, char** argv);
    // True when this process is the only instance.
    bool CheckAssistHadExistById();
    // A refused start asks the running instance to bring its window to the
    // front; the running instance listens for that once its window exists.
    bool AskRunningInstanceForward();

    CSeravonWindow* MainWindow() const { return m_mainWindow.get(); }
    // The -g/--game value; accepted and not used further.
    const std::string& GameOption() const { return m_game; }
    // Called after every frame the main window puts on screen (benchmarks).
    void SetPaintHook(std::function<void()> hook) { m_paintHook = std::move(hook); }

    // Parses -g VALUE / --game VALUE / --game=VALUE with getopt_long; unknown
    // options and a missing value are skipped silently.
    static std::string ParseGameOption(const std::vector<std::string>& arguments);

private:
    void SetUpSkin();
    void DrainReports();
    bool CreateMainWindow();

    std::vector<std::string> m_arguments;
    std::string m_game;
    bool m_hasDisplay = false;
    CInstanceLock m_instanceLock;
    platform::InstanceDoorbell m_doorbell{kMutexName};
    std::unique_ptr<CSeravonWindow> m_mainWindow;
    std::function<void()> m_paintHook;
};
