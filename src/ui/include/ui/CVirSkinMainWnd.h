#pragma once
// A frameless main window: the whole window is client area, its root is a
// CVirSkinMainContainer (caption, caption buttons, resize zones). Maximising
// fills the work area and turns the maximise button into restore. When the
// style has a background image, a non-layered window takes its shape from the
// image's opaque pixels.

#include "ui/CRegion.h"
#include "ui/CVirSkinMainContainer.h"
#include "ui/CVirSkinWnd.h"

namespace miniskin {

class CVirSkinMainWnd : public CVirSkinWnd {
    DECLARE_MSG_MAP()
public:
    explicit CVirSkinMainWnd(bool layered = false);
    // Subclasses return their page container.
    CVContainer* CreateRoot() override = 0;

    CVirSkinMainContainer* MainRoot() const;
    bool Active() const { return m_active; }
    DWORD WindowStyleBits() const { return m_windowStyle; }
    // The window's shape (empty: rectangular).
    const CRegion& WindowRegion() const { return m_region; }

protected:
    LRESULT OnCreateMain(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcActivate(WPARAM wParam, LPARAM lParam);
    LRESULT OnSizeMain(WPARAM wParam, LPARAM lParam);
    void UpdateRegion();

    DWORD m_windowStyle = 0;
    bool m_active = false;
    CRegion m_region;
};

} // namespace miniskin
