#pragma once
// A modal dialog: DoModal disables the owner, runs a nested message loop until
// the dialog window is gone and returns the result given to EndDialog. Closing
// the window (WM_CLOSE) cancels it with result 2. A WM_QUIT that arrives
// meanwhile ends the dialog's loop and is posted again for the outer loop.

#include "ui/CVirSkinMainWnd.h"

namespace miniskin {

class CVirSkinMainDlg : public CVirSkinMainWnd {
    DECLARE_MSG_MAP()
public:
    static constexpr DWORD kDialogStyle = 0x86080000;   // popup, clip siblings and children, system menu

    explicit CVirSkinMainDlg(bool layered = false);
    int DoModal(HWND parent, const wchar_t* title, int width, int height, bool resizable);
    void EndDialog(int result);
    int Result() const { return m_result; }
    HWND Owner() const { return m_owner; }

protected:
    LRESULT OnClose(WPARAM wParam, LPARAM lParam);
    LRESULT OnCancel(WPARAM wParam, LPARAM lParam);

    HWND m_owner = nullptr;
    int m_result = 0;
};

} // namespace miniskin
