#pragma once
// The close button of the application's dialogs: one picture that changes to
// a hover picture while the mouse is over it, drawn at its own size (scaled to
// the screen) centred in the button. A click sends WM_SYSCOMMAND with its id.

#include "ui/CVSysButton.h"

namespace miniskin {

class CWinCloseBtn : public CVSysButton {
public:
    explicit CWinCloseBtn(int id = int(SC_CLOSE), bool flag = false);

    // Stores the name and shows the image (one column).
    void SetNormalImage(const std::wstring& name);
    // Only stores the name; the image is shown while hovered.
    void SetHoverImage(const std::wstring& name);

    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void Draw(HDC dc, const RECT* clip) override;
    void OnClick() override;

    const std::wstring& NormalImage() const { return m_normalImage; }
    const std::wstring& HoverImage() const { return m_hoverImage; }
    COLORREF Colour() const { return m_colour; }
    bool Flag() const { return m_flag; }

private:
    UINT_PTR m_timerId = 0;
    // Nothing in the program turns the button, so it is drawn unrotated.
    double m_angle = 0;
    COLORREF m_colour = 0x1C2BC4;
    std::wstring m_normalImage;
    std::wstring m_hoverImage;
    bool m_flag;
};

} // namespace miniskin
