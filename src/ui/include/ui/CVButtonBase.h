#pragma once
// The behaviour every button shares: hover from enter/leave, pressed from
// button down/up, and a click when the button is released while the mouse is
// still over it and the button has not moved since the press. Enter and
// Space on a focused button click it too, while it is shown and enabled.
//
// State index (GetState), checked in this order:
//   4 disabled (enabled bit clear), 2 pressed (hover and pressed),
//   1 hover, 3 focused, 0 normal.
// Column of an n-column state strip for each state index 0..4:
//   n=1: 0 0 0 0 0   n=2: 0 1 1 0 1   n=3: 0 1 2 0 2
//   n=4: 0 1 2 0 3   n=5: 0 1 2 3 4   any other n: column 0.

#include "ui/CVWndBase.h"

#include <string>

namespace miniskin {

class CVButtonBase : public CVWndBase {
public:
    explicit CVButtonBase(int type);

    void OnMouseEnter() override;
    void OnMouseLeave() override;
    bool OnLButtonDown() override;
    void OnLButtonUp() override;
    void OnKeyDown(UINT virtualKey) override;
    void OnKeyMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    virtual void OnClick();
    virtual int GetState();

    // At most 259 characters are kept.
    void SetTipText(const std::wstring& text);
    const std::wstring& TipText() const { return m_tipText; }
    static int ColumnFor(int columns, int state);

protected:
    void ClickFromKeyboard();

    std::wstring m_tipText;
    POINT m_pressOrigin{};
};

} // namespace miniskin
