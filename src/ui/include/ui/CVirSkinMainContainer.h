#pragma once
// The root of main windows and dialogs: draws the skin window style's
// background, icon and title, owns the caption buttons (right to left: close,
// maximise, minimise), and answers the non-client hit test: resize zones on
// the borders of a sizable window, then the controls, and the caption
// (HTCAPTION) for any point no control claims, so that the window is dragged
// by its uncovered area.

#include "ui/CSkinFont.h"
#include "ui/CVContainer.h"
#include "ui/SkinStyles.h"

namespace miniskin {

class CVSysButton;

class CVirSkinMainContainer : public CVContainer {
public:
    explicit CVirSkinMainContainer(const wchar_t* styleName = nullptr);

    void OnCreate() override;
    void OnSize() override;
    LRESULT SendNotify(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Draw(HDC dc, const RECT* clip) override;
    int NcHitTest(POINT point) override;

    // false: the maximise button becomes restore; true: back to maximise.
    virtual void SetMaxButtonMode(bool showMaximize);

    // The style's background nine-grid over rect, its corners scaled to the screen.
    void DrawBackground(HDC dc, const RECT& rect) const;

    const WindowStyle& Style() const { return m_style; }
    bool MaximizedLock() const { return m_maximizedLock; }
    void SetMaximizedLock(bool lock) { m_maximizedLock = lock; }
    CVSysButton* CloseButton() const { return m_closeButton; }
    CVSysButton* MaxButton() const { return m_maxButton; }
    CVSysButton* MinButton() const { return m_minButton; }
    // Whether the host window counts as active (title colour).
    void SetActive(bool active) { m_active = active; }

protected:
    void PlaceCaptionButtons();
    void DrawCaption(HDC dc);
    DWORD HostStyle() const;

    WindowStyle m_style;
    HFONT m_titleFont = nullptr;
    HWND m_ownerWindow = nullptr;
    CVSysButton* m_closeButton = nullptr;
    CVSysButton* m_maxButton = nullptr;
    CVSysButton* m_minButton = nullptr;
    bool m_maximizedLock = false;
    bool m_active = true;
};

} // namespace miniskin
