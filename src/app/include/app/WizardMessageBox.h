#pragma once
// The wizard's message boxes: kind 0 asks ("退出" 1, "取消" 0, closed 2),
// kind 1 tells ("确认" 1). Modal over owner.

#include "platform/WinTypes.h"

#include <string>

namespace wizard {

int ShowMessageBox(platform::HWND owner, int kind, const std::wstring& title, const std::wstring& text);
// Kind 1 with the title "提示": a failure the user must hear about.
void ShowNotice(platform::HWND owner, const std::wstring& text);

} // namespace wizard
