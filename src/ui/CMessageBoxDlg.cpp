/*
 * Dialog that stores a kind and a text, and whose root view is a CMessageBoxContainer built around
 * that text.
 */
#include "ui/CMessageBoxDlg.h"

#include "ui/CMessageBoxContainer.h"

namespace miniskin {

CMessageBoxDlg::CMessageBoxDlg(int kind, const std::wstring& text) : CVirSkinMainDlg(false), m_kind(kind), m_text(text) {}

CVContainer* CMessageBoxDlg::CreateRoot() { return new CMessageBoxContainer(L"install_window", this, m_text); }

} // namespace miniskin
