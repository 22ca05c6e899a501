/*
 * Runs the program's main skinned window, whose root container is a CSeravonMainContainer. After
 * the base creation succeeds it sets the skin's logo as the window icon and centres the window. A
 * close request goes through the container's CanClose, and destruction ends the event loop.
 * Painting can call an optional hook, and a request from another start only brings the window
 * forward.
 */
#include "app/CSeravonWindow.h"

#include "app/CSeravonMainContainer.h"
#include "app/WizardIds.h"
#include "diag/Log.h"
#include "platform/EventLoop.h"
#include "ui/CSkinMgr.h"
#include "ui/CWindowPlacement.h"
#include "ui/CWindowSystem.h"
#include "ui/TextUtf.h"

#include <cairo.h>

using namespace miniskin;

// Routes these messages to the handlers below. Each handler calls the CVirSkinMainWnd handler it
// extends, so the base behaviour still runs.
BEGIN_MSG_MAP(CSeravonWindow, CVirSkinMainWnd)
ON_MESSAGE(platform::WM_CREATE, OnSeravonCreate)
ON_MESSAGE(platform::WM_CLOSE, OnSeravonClose)
ON_MESSAGE(platform::WM_DESTROY, OnSeravonDestroy)
ON_MESSAGE(WM_PAINT, OnSeravonPaint)
ON_MESSAGE(wizard::WM_COME_FORWARD, OnComeForward)
END_MSG_MAP()

CSeravonWindow::CSeravonWindow() : CVirSkinMainWnd(false) {}

// Called by the base window to build its root container; the container gets this window as its
// owner.
CVContainer* CSeravonWindow::CreateRoot() { return new CSeravonMainContainer(this); }

// Gives null when the root is absent or is not a CSeravonMainContainer, so callers must check it.
CSeravonMainContainer* CSeravonWindow::Container() const { return dynamic_cast<CSeravonMainContainer*>(Root()); }

void CSeravonWindow::AddSkinStyles() {}

LRESULT CSeravonWindow::OnSeravonCreate(WPARAM wParam, LPARAM lParam)
{
    // A result of -1 means creation failed; the window is then not set up further.
    const LRESULT result = OnCreateMain(wParam, lParam);
    if (result == -1)
        return result;
    SetWindowIcon();
    miniwnd::CWindowPlacement::CenterWindow(m_hwnd, nullptr);
    return result;
}

// The desktop's icon for the window is the skin's square logo.
void CSeravonWindow::SetWindowIcon()
{
    const std::wstring path = CSkinMgr::GetInstance()->SkinDir() + L"/ai.png";
    cairo_surface_t* icon = cairo_image_surface_create_from_png(TextUtf::ToUtf8(path).c_str());
    miniwnd::CWindowSystem::SetWindowIcon(m_hwnd, icon);
    // The local surface reference is released once the icon has been handed to the window system.
    cairo_surface_destroy(icon);
}

LRESULT CSeravonWindow::OnSeravonClose(WPARAM, LPARAM)
{
    CSeravonMainContainer* root = Container();
    // With no container the window closes at once. If CanClose refuses, nothing happens and the
    // window stays open.
    if (!root || root->CanClose())
        DestroyWindow();
    return 0;
}

LRESULT CSeravonWindow::OnSeravonDestroy(WPARAM wParam, LPARAM lParam)
{
    SVLOG("SeravonWindow OnDestroy ");
    OnDestroy(wParam, lParam);
    // Destroying this window ends the program's event loop.
    platform::PostQuitMessage(0);
    return 0;
}

LRESULT CSeravonWindow::OnSeravonPaint(WPARAM wParam, LPARAM lParam)
{
    OnPaint(wParam, lParam);
    // The hook runs only after at least one paint has been counted, and only while the window is
    // visible.
    if (m_paintHook && PaintCount() > 0 && miniwnd::CWindowSystem::IsWindowVisible(m_hwnd))
        m_paintHook();
    return 0;
}

// Hidden, the window is on its way out (the runtime starts, then the program
// closes): it stays hidden.
LRESULT CSeravonWindow::OnComeForward(WPARAM, LPARAM)
{
    const bool shown = miniwnd::CWindowSystem::BringToFront(m_hwnd);
    SVLOG("SeravonWindow another start asked for the window: %s", shown ? "brought to the front" : "hidden, left so");
    return 0;
}
