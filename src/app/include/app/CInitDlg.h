#pragma once
// The start-up dialog: "正在初始化..." with a creeping bar while the runtime is
// restarted (when an installation is registered) and the service
// configuration is asked for. Ends with 1 and the catalogue, or 0.

#include "support/jsondata/Data.h"
#include "ui/CVirSkinMainDlg.h"

#include <string>

namespace platform {
class Job;
}

class CInitDlg : public miniskin::CVirSkinMainDlg {
public:
    explicit CInitDlg(platform::Job* job);
    miniskin::CVContainer* CreateRoot() override;

    platform::Job* JobHandle() const { return m_job; }
    // The catalogue the query returned (the "model" list).
    const jsondata::Data& List() const { return m_list; }
    void SetList(const jsondata::Data& list) { m_list = list; }
    // What the runtime restart has to tell the user (another program holds its
    // port); empty when nothing.
    const std::wstring& RuntimeNotice() const { return m_runtimeNotice; }
    void SetRuntimeNotice(const std::wstring& text) { m_runtimeNotice = text; }

private:
    platform::Job* m_job;
    jsondata::Data m_list;
    std::wstring m_runtimeNotice;
};
