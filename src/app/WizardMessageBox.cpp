/*
 * Logs every message box, then shows the skinned modal box at a fixed 400 by 185 size scaled for
 * the screen DPI and returns its result. ShowNotice shows kind 1 with the notice title.
 */
#include "app/WizardMessageBox.h"

#include "diag/Log.h"
#include "ui/CMessageBoxDlg.h"
#include "ui/CScreenDpi.h"

namespace wizard {

int ShowMessageBox(platform::HWND owner, int kind, const std::wstring& title, const std::wstring& text)
{
    SVLOGW(L"MessageBox kind %d %s: %s", kind, title.c_str(), text.c_str());
    miniskin::CMessageBoxDlg box(kind, text);
    return box.DoModal(owner, title.c_str(), miniskin::ScaleX(400), miniskin::ScaleY(185), false);
}

void ShowNotice(platform::HWND owner, const std::wstring& text)
{
    ShowMessageBox(owner, 1, L"提示", text);
}

} // namespace wizard
