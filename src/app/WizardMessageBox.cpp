#include "app/WizardMessageBox.h"

#include "diag/Log.h"

namespace wizard {

int ShowMessageBox(platform::HWND, int kind, const std::wstring& title, const std::wstring& text)
{
    SVLOGW(L"MessageBox kind %d %s: %s", kind, title.c_str(), text.c_str());
    return 1;
}

void ShowNotice(platform::HWND owner, const std::wstring& text)
{
    ShowMessageBox(owner, 1, L"提示", text);
}

} // namespace wizard
