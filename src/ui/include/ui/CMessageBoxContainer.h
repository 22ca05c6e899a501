#pragma once
// The root of the message box: the heading (the dialog's title, else
// "退出 - 提示"), close button, icon, the text in one or two lines and the
// buttons of the box's kind (see CMessageBoxDlg). Button 3025 ends the dialog
// with 1, button 3026 with 0; Enter ends a kind-0 or kind-1 box with its kind;
// Esc closes it as the close button does (2).

#include "ui/CVirSkinMainContainer.h"

#include <string>

namespace miniskin {

class CMessageBoxDlg;

class CMessageBoxContainer : public CVirSkinMainContainer {
public:
    static constexpr int kOkId = 3025;
    static constexpr int kCancelId = 3026;
    // Texts of this many characters or more are split near that many: closing
    // punctuation stays on the first line, a path breaks after a separator.
    static constexpr size_t kLineLength = 18;
    static constexpr const wchar_t* kDefaultHeading = L"退出 - 提示";

    CMessageBoxContainer(const wchar_t* styleName, CMessageBoxDlg* owner, const std::wstring& text);

    void OnCreate() override;
    LRESULT SendNotify(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnKeyDown(UINT virtualKey) override;

private:
    void AddTitle();
    void AddCloseButton();
    void AddIcon(int kind);
    void AddText(int kind);
    void AddButtons(int kind);

    CMessageBoxDlg* m_owner;
    std::wstring m_message;
};

} // namespace miniskin
