/*
 * Runs a skinned main window as a modal dialog. DoModal creates and shows the window, disables the
 * top-level owner, and pumps messages until the window is destroyed. It then re-enables the owner
 * and returns the code that EndDialog stored. Closing the window posts an IDCANCEL command, which
 * ends the dialog with IDCANCEL.
 */
#include "ui/CVirSkinMainDlg.h"

#include "ui/CWindowPlacement.h"
#include "platform/EventLoop.h"

namespace miniskin {

using miniwnd::CWindowSystem;

// WM_CLOSE and the IDCANCEL command are handled here; anything else goes on to CVirSkinMainWnd's
// map.
BEGIN_MSG_MAP(CVirSkinMainDlg, CVirSkinMainWnd)
ON_MESSAGE(platform::WM_CLOSE, OnClose)
ON_COMMAND(IDCANCEL, OnCancel)
END_MSG_MAP()

CVirSkinMainDlg::CVirSkinMainDlg(bool layered) : CVirSkinMainWnd(layered) {}

int CVirSkinMainDlg::DoModal(HWND parent, const wchar_t* title, int width, int height, bool resizable)
{
    m_owner = parent;
    while (m_owner && CWindowSystem::GetOwner(m_owner)) m_owner = CWindowSystem::GetOwner(m_owner);
    const DWORD style = kDialogStyle | (resizable ? WS_THICKFRAME : 0);
    if (!Create(0, L"GPUISkin", title, style, miniwnd::CW_USEDEFAULT, miniwnd::CW_USEDEFAULT, width, height, m_owner))
        return m_result;
    HWND dialog = m_hwnd;
    platform::SendMessage(dialog, WM_INITDIALOG, 0, 0);
    miniwnd::CWindowPlacement::CenterWindow(dialog, nullptr);
    CWindowSystem::ShowWindow(dialog, miniwnd::SW_SHOW);
    if (m_owner) CWindowSystem::EnableWindow(m_owner, false);
    platform::MSG msg;
    while (platform::IsWindow(dialog)) {
        // A zero from GetMessage means a quit was requested; posting it again lets the outer loop
        // end too once this loop stops.
        if (platform::GetMessage(&msg, nullptr, 0, 0) == 0) {
            platform::PostQuitMessage(int(msg.wParam));
            break;
        }
        platform::DispatchMessage(&msg);
    }
    if (m_owner) CWindowSystem::EnableWindow(m_owner, true);
    return m_result;
}

void CVirSkinMainDlg::EndDialog(int result)
{
    m_result = result;
    if (m_owner) {
        CWindowSystem::EnableWindow(m_owner, true);
        CWindowSystem::SetFocus(m_owner);
    }
    DestroyWindow();
}

LRESULT CVirSkinMainDlg::OnClose(WPARAM, LPARAM)
{
    platform::PostMessage(m_hwnd, WM_COMMAND, IDCANCEL, 0);
    return 0;
}

LRESULT CVirSkinMainDlg::OnCancel(WPARAM, LPARAM)
{
    EndDialog(int(IDCANCEL));
    return 0;
}

} // namespace miniskin
