/*
 * Adds main-window behaviour to the skinned window. It mirrors activation into the root container
 * and sets the root's max-button mode on resize. It also shapes the window to its skin background.
 * The create and size handlers do their own step, call the base handler (OnCreate, OnSize), and
 * then recompute the window region.
 */
#include "ui/CVirSkinMainWnd.h"


#include <cairo.h>

namespace miniskin {

using miniwnd::CWindowSystem;

BEGIN_MSG_MAP(CVirSkinMainWnd, CVirSkinWnd)
ON_MESSAGE(platform::WM_CREATE, OnCreateMain)
ON_MESSAGE(WM_NCACTIVATE, OnNcActivate)
ON_MESSAGE(WM_SIZE, OnSizeMain)
END_MSG_MAP()

CVirSkinMainWnd::CVirSkinMainWnd(bool layered) : CVirSkinWnd(layered) {}

CVirSkinMainContainer* CVirSkinMainWnd::MainRoot() const { return dynamic_cast<CVirSkinMainContainer*>(Root()); }

LRESULT CVirSkinMainWnd::OnCreateMain(WPARAM wParam, LPARAM lParam)
{
    m_windowStyle = CWindowSystem::GetStyle(m_hwnd);
    m_active = CWindowSystem::GetFocus() == m_hwnd;
    // The base OnCreate builds the root container, so SetActive can only reach it after this call.
    const LRESULT result = OnCreate(wParam, lParam);
    if (CVirSkinMainContainer* root = MainRoot()) root->SetActive(m_active);
    UpdateRegion();
    return result;
}

LRESULT CVirSkinMainWnd::OnNcActivate(WPARAM wParam, LPARAM)
{
    m_active = wParam != 0;
    if (CVirSkinMainContainer* root = MainRoot()) root->SetActive(m_active);
    Invalidate(nullptr, false);
    return 1;
}

LRESULT CVirSkinMainWnd::OnSizeMain(WPARAM wParam, LPARAM lParam)
{
    CVirSkinMainContainer* root = MainRoot();
    // A locked root keeps its max-button mode: maximising sets it to false, any other size except
    // a minimise sets it to true, and a minimise leaves it alone.
    if (root && !root->MaximizedLock()) {
        if (wParam == SIZE_MAXIMIZED)
            root->SetMaxButtonMode(false);
        else if (wParam != SIZE_MINIMIZED)
            root->SetMaxButtonMode(true);
    }
    const LRESULT result = OnSize(wParam, lParam);
    if (wParam != SIZE_MINIMIZED) UpdateRegion();
    return result;
}

void CVirSkinMainWnd::UpdateRegion()
{
    CVirSkinMainContainer* root = MainRoot();
    // Without a root or a skin background, an empty region clears any earlier shape.
    if (!root || root->Style().background.empty()) {
        m_region = CRegion();
        CWindowSystem::SetWindowRegion(m_hwnd, m_region);
        return;
    }
    // A layered window keeps its full client rectangle. Otherwise the background is drawn into a
    // scratch image at least 1x1 in size, and the region is built from its pixels.
    if (m_layered) {
        m_region = CRegion::FromRect(m_clientRect);
        CWindowSystem::SetWindowRegion(m_hwnd, m_region);
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, m_clientRect.Width()),
                                                          std::max(1, m_clientRect.Height()));
    cairo_t* cr = cairo_create(surface);
    root->DrawBackground(cr, m_clientRect);
    cairo_destroy(cr);
    m_region = CRegion::FromBitmap(surface, 0x000000, 0);
    cairo_surface_destroy(surface);
    CWindowSystem::SetWindowRegion(m_hwnd, m_region);
}

} // namespace miniskin
