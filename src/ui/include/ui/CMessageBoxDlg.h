#pragma once
// The application's skinned message box, shown modally with DoModal:
//
//   kind  icon              buttons (left to right)           result
//   0     warn_icon.png     "退出" (3025), "取消" (3026)       1, 0
//   1     info_icon.png     "确认" (3025)                       1
//   3     info_icon.png     "知道了" (3025)                     1
//   other none              none
//
// Closing the box (its close button, WM_CLOSE) gives 2.

#include "ui/CVirSkinMainDlg.h"

#include <string>

namespace miniskin {

class CMessageBoxDlg : public CVirSkinMainDlg {
public:
    CMessageBoxDlg(int kind, const std::wstring& text);
    CVContainer* CreateRoot() override;
    int Kind() const { return m_kind; }

private:
    int m_kind;
    std::wstring m_text;
};

} // namespace miniskin
