#pragma once
// The install page: a view of the install steps model. It shows the folder,
// the buttons, the bar, the status, the four step lines with their checks and
// the dots, and turns its buttons into calls on the model; every decision
// about the steps is the model's.

#include "app/FolderChooser.h"
#include "app/InstallSteps.h"
#include "ui/CVContainer.h"

#include <functional>
#include <memory>

namespace platform {
class Job;
}

namespace miniskin {
class CVButton;
class CVImage;
class CVProgressBar;
class CVRichEdit;
class CVStatic;
}

class CSeravonPage4 : public miniskin::CVContainer, public app::IInstallStepsObserver {
public:
    static constexpr const wchar_t* kTitle = L"一键部署本地大模型";
    static constexpr const wchar_t* kFailedTitle = L"安装失败";
    static constexpr const wchar_t* kDoneTitle = L"安装完成";
    static constexpr int kStepCount = app::kInstallStepCount;

    explicit CSeravonPage4(platform::Job* job);
    ~CSeravonPage4() override;

    // Makes the controls (after Create).
    void CreateControls();
    void SetData(const jsondata::Data& record);
    // Replaces the desktop's folder chooser (tests).
    void SetFolderChooser(std::unique_ptr<app::IFolderChooser> chooser) { m_chooser = std::move(chooser); }

    miniskin::LRESULT SendNotify(miniskin::UINT msg, miniskin::WPARAM wParam, miniskin::LPARAM lParam) override;

    app::CInstallSteps& Steps() { return *m_steps; }
    bool Installing() const { return m_steps->IsInstalling(); }
    void ChooseFolder();
    void StartInstall();

    // IInstallStepsObserver
    void OnInstallStateChanged(app::InstallState state) override;
    void OnInstallStepChanged(int step, app::StepActivity activity) override;
    void OnInstallStepDone(int step) override;
    void OnInstallDownloadProgress(int percent, uint64_t bytesPerSecond) override;
    void OnInstallExtractProgress(int percent) override;
    void OnInstallDotsChanged(const std::wstring& dots) override;
    void OnInstallAlert(const std::wstring& reason) override;

private:
    miniskin::CVStatic* AddText(const std::wstring& text, const wchar_t* font, miniskin::COLORREF colour, int id);
    miniskin::CVButton* AddLink(const std::wstring& text, int command);
    void CentreX(miniskin::CVWndBase* control, int top);
    void SetTitle(const wchar_t* text, miniskin::COLORREF colour, int top);
    // Places the folder row and the install button from top down; returns the button's bottom.
    int PlaceFolderRowAndButton(int top, bool withFolder);
    // The folder the field holds, as typed; false (with a notice) when it is not a full path.
    bool TakeTypedFolder();
    void ShowChoosingLook();
    void ShowInstallingLook();
    void ShowFailedLook();
    void ShowDoneLook();
    void ShowStatus();
    // The step lines from m_stepLinesTop down, with their checks and the dots.
    void ShowStepLines();
    void PlaceDots();
    void SetPercent(int percent);
    void PlaceSpeed();
    void SetInstallButton(const wchar_t* text, int command);

    std::unique_ptr<app::CInstallSteps> m_steps;
    std::unique_ptr<app::IFolderChooser> m_chooser;

    miniskin::CVStatic* m_title = nullptr;
    miniskin::CVStatic* m_subtitle = nullptr;
    miniskin::CVStatic* m_reason = nullptr;
    int m_stepLinesTop = 0;   // the first step line's top in the current look (page coordinates)
    miniskin::CVRichEdit* m_folder = nullptr;
    miniskin::CVButton* m_changeFolder = nullptr;
    miniskin::CVButton* m_install = nullptr;
    miniskin::CVProgressBar* m_bar = nullptr;
    miniskin::CVStatic* m_status = nullptr;
    miniskin::CVStatic* m_percent = nullptr;
    miniskin::CVStatic* m_percentSign = nullptr;
    miniskin::CVStatic* m_speed = nullptr;
    miniskin::CVStatic* m_stepLabel[kStepCount] = {};
    miniskin::CVImage* m_stepCheck[kStepCount] = {};
    miniskin::CVStatic* m_dots = nullptr;
};
