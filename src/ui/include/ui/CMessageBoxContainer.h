#pragma once
// The root of the message box: title, close button, icon, the text in one or
// two lines and the buttons of the box's kind (see CMessageBoxDlg). Button
// 3025 ends the dialog with 1, button 3026 with 0; Enter ends a kind-0 or
// kind-1 box with its kind.

#include "ui/CVirSkinMainContainer.h"

#include <string>

namespace miniskin {

class CMessageBoxDlg;

class CMessageBoxContainer : public CVirSkinMainContainer {
public:
    static constexpr int kOkId = 3025;
    static constexpr int kCancelId = 3026;
    // Texts of this many characters or more are split after that many.
    static constexpr size_t kLineLength = 18;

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
