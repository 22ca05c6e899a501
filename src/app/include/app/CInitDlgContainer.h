#pragma once
// The start-up dialog's content. When an installation is registered
// (bNeedCheck), it restarts the runtime first and waits for it; then it asks
// the service for the configuration, marks each catalogue entry "installed" by
// asking the runtime, and ends the dialog with the result. When another
// program holds the runtime's port, the marks come from the model folder on
// disk instead (the runtime answering there would call every model missing)
// and the owner gets the notice to show.

#include "app/OllamaImpl.h"
#include "service/ServiceRequest.h"
#include "ui/CVirSkinMainContainer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CInitDlg;

namespace miniskin {
class CVProgressBar;
}

class CInitDlgContainer : public miniskin::CVirSkinMainContainer {
public:
    static constexpr miniskin::UINT kFirstTickMs = 100;
    static constexpr miniskin::UINT kTickMs = 30;
    // How long the installed check waits for a restarted runtime to answer.
    static constexpr uint64_t kRuntimeWaitMs = 20000;
    static constexpr miniskin::UINT kRuntimePollMs = 250;

    explicit CInitDlgContainer(CInitDlg* owner);
    ~CInitDlgContainer() override;

    void OnCreate() override;
    void OnUserMessage(miniskin::UINT msg, miniskin::WPARAM wParam, miniskin::LPARAM lParam) override;
    void OnTimer(miniskin::UINT_PTR timerId, miniskin::DWORD time) override;

    // Sends the configuration query; false when it could not be sent.
    bool QuerySeravonConfig();
    int NeedCheck() const { return bNeedCheck; }
    int Progress() const { return m_progress; }

private:
    void NetCallback(const service::ServiceResult& result);
    void CheckRuntimeReady();
    // Marks each entry installed when the runtime's model list names it.
    static void MarkInstalled(jsondata::Data& list, const std::optional<std::string>& tags);
    void Finish(bool ok, jsondata::Data* list);
    void SetProgress(int value);

    CInitDlg* m_owner;
    int bNeedCheck = 0;
    int m_progress = 0;
    miniskin::CVProgressBar* m_progressBar = nullptr;
    std::unique_ptr<service::CServiceRequest> m_request;
    miniskin::UINT_PTR m_timerId = 0;
    miniskin::UINT_PTR m_readyTimer = 0;
    uint64_t m_runtimeDeadline = 0;
    std::wstring m_modelFolder;
    jsondata::Data m_list;
    COllamaImpl m_ollama;
};
