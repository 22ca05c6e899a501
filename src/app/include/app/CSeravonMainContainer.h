#pragma once
// The wizard's root: draws the frame (close button, logo, picture, product
// name and selling points on the top band), hosts the pages (the model list,
// then the install page) and turns their commands into the wizard's flow:
// start-up query, choosing a model, installing, then starting the runtime,
// opening the chat client and closing.
//
//   starting --2035--> querying --dialog ends--> choosing --"一键安装"--> installing
//   choosing / installing --"立即打开"--> running (window hidden) --2034--> closing

#include "app/ChatClientLauncher.h"
#include "app/OllamaImpl.h"
#include "app/PromotionChannel.h"
#include "service/ServiceRequest.h"
#include "support/jsondata/Data.h"
#include "ui/CVirSkinMainContainer.h"

#include <memory>
#include <string>

namespace platform {
class Job;
}

class CSeravonWindow;
class CSeravonPage1;
class CSeravonPage4;

class CSeravonMainContainer : public miniskin::CVirSkinMainContainer {
public:
    // How long "立即打开" waits for the runtime start before it shows the window again.
    static constexpr miniskin::UINT kRuntimeStartLimitMs = 30000;

    explicit CSeravonMainContainer(CSeravonWindow* host);
    ~CSeravonMainContainer() override;

    void OnCreate() override;
    miniskin::LRESULT SendNotify(miniskin::UINT msg, miniskin::WPARAM wParam, miniskin::LPARAM lParam) override;
    void OnUserMessage(miniskin::UINT msg, miniskin::WPARAM wParam, miniskin::LPARAM lParam) override;
    void OnTimer(miniskin::UINT_PTR timerId, miniskin::DWORD time) override;
    void Draw(miniskin::HDC dc, const miniskin::RECT* clip) override;

    // Asked by WM_CLOSE: during an install the user confirms first.
    bool CanClose();
    // "一键安装" on the row whose entry has this "value".
    void InstallNow(const std::wstring& value);
    // "立即打开": hide the window and restart the runtime on the installed folder.
    void RunInstalled();

    // Replaces the desktop's chat-client launcher (tests).
    void SetChatClientLauncher(std::unique_ptr<app::IChatClientLauncher> launcher) { m_launcher = std::move(launcher); }
    platform::Job* JobHandle() const { return m_job.get(); }
    CSeravonPage1* Page1() const { return m_page1; }
    CSeravonPage4* Page4() const { return m_page4; }
    const jsondata::Data& InstallRecord() const { return m_record; }
    bool Installing() const;
    // The "sv_local" install folder with a separator added ("" when unset).
    static std::wstring InstalledFolder();

private:
    void CreateFrame();
    void CreateSellingPoints(int top);
    miniskin::RECT PageRect(int top) const;
    void RunStartupQuery();
    void OnInstallRecord(const service::ServiceResult& result);
    void ShowInstallPage();
    void OnRuntimeStarted();
    void ShowAgain(const std::wstring& reason);
    void DrawBand(miniskin::HDC dc);

    CSeravonWindow* m_host;
    COllamaImpl m_ollama;
    jsondata::Data m_record;
    std::unique_ptr<platform::Job> m_job;
    std::unique_ptr<service::CServiceRequest> m_recordRequest;
    bool m_recordPending = false;
    CSeravonPage1* m_page1 = nullptr;
    CSeravonPage4* m_page4 = nullptr;
    miniskin::UINT_PTR m_runtimeWatch = 0;
    std::unique_ptr<app::IChatClientLauncher> m_launcher;
    app::CPromotionChannel m_channel;
};
