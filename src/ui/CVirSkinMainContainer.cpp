/*
 * Root container for a skinned top-level window. It reads a named window style from the skin
 * manager and creates close, maximise and minimise caption buttons to match that style and the
 * host's window style. It keeps those buttons right-aligned on every resize, and draws a nine-grid
 * background, an icon and the window title before its children. Its non-client hit test maps the
 * style's resize border to sizing codes and lets empty areas drag the window like a caption.
 */
#include "ui/CVirSkinMainContainer.h"

#include "ui/CDrawRender.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVSysButton.h"
#include "ui/CVWndMgr.h"
#include "ui/CWindowSystem.h"

namespace miniskin {

namespace {

// Corners reach this many pixels past the border along each edge.
constexpr int kCornerExtra = 15;
// The bottom-right corner also reaches this many pixels inside the border.
constexpr int kGripExtra = 4;
// Title row height used when no icon is drawn.
constexpr int kNoIconHeight = 20;

// Creates a system-command button with its skin image, tip and arrow cursor, sized to one image
// cell. A state count of zero or less is taken as one.
CVSysButton* MakeCaptionButton(CVContainer* parent, int id, const std::wstring& image, int states, const wchar_t* tip)
{
    auto* button = new CVSysButton(id);
    button->SetImage(image, states > 0 ? states : 1);
    button->SetTipText(tip);
    button->SetCursor(IDC_ARROW);
    CSkinImage* strip = button->Image();
    const int w = strip ? strip->CellWidth() : 0;
    const int h = strip ? strip->CellHeight() : 0;
    button->Create(parent, 0, 0, w, h);
    return button;
}

} // namespace

CVirSkinMainContainer::CVirSkinMainContainer(const wchar_t* styleName) : CVContainer(0)
{
    // Without a matching style, the member defaults stay in place.
    if (const WindowStyle* style = CSkinMgr::GetInstance()->GetWindowStyle(styleName)) m_style = *style;
    if (!m_style.titleFont.empty()) m_titleFont = CSkinMgr::GetInstance()->GetFont(m_style.titleFont);
}

DWORD CVirSkinMainContainer::HostStyle() const
{
    HWND hwnd = GetHwnd();
    return hwnd ? miniwnd::CWindowSystem::GetStyle(hwnd) : 0;
}

void CVirSkinMainContainer::OnCreate()
{
    m_ownerWindow = GetHwnd() ? miniwnd::CWindowSystem::GetOwner(GetHwnd()) : nullptr;
    const DWORD style = HostStyle();
    // The close button depends only on the style having an image. The maximise and minimise
    // buttons follow the host's WS_MAXIMIZEBOX and WS_MINIMIZEBOX bits.
    if (!m_style.closeImage.empty())
        m_closeButton = MakeCaptionButton(this, int(SC_CLOSE), m_style.closeImage, m_style.closeStates, L"关闭");
    if (style & WS_MAXIMIZEBOX)
        m_maxButton = MakeCaptionButton(this, int(SC_MAXIMIZE), m_style.maxImage, m_style.maxStates, L"最大化");
    if (style & WS_MINIMIZEBOX)
        m_minButton = MakeCaptionButton(this, int(SC_MINIMIZE), m_style.minImage, m_style.minStates, L"最小化");
    PlaceCaptionButtons();
}

void CVirSkinMainContainer::PlaceCaptionButtons()
{
    // Buttons are laid out from the right in close, maximise, minimise order, skipping absent and
    // hidden ones. Width 400, buttonsRight -5 and two 30-pixel buttons put them at 365 and 335.
    int x = m_rect.Width() + m_style.buttonsRight;
    for (CVSysButton* button : {m_closeButton, m_maxButton, m_minButton}) {
        if (!button || !button->IsVisible()) continue;
        x -= button->Rect().Width();
        button->MoveTo(x, m_style.buttonsTop, false);
    }
}

void CVirSkinMainContainer::OnSize() { PlaceCaptionButtons(); }

void CVirSkinMainContainer::SetMaxButtonMode(bool showMaximize)
{
    if (!m_maxButton) return;
    // The id changes along with the image, so a click sends the matching system command.
    m_maxButton->SetId(int(showMaximize ? SC_MAXIMIZE : SC_RESTORE));
    if (showMaximize) {
        m_maxButton->SetImage(m_style.maxImage, m_style.maxStates > 0 ? m_style.maxStates : 1);
        m_maxButton->SetTipText(L"最大化");
    } else {
        m_maxButton->SetImage(m_style.restoreImage, m_style.restoreStates > 0 ? m_style.restoreStates : 1);
        m_maxButton->SetTipText(L"还原");
    }
    m_maxButton->Invalidate();
}

LRESULT CVirSkinMainContainer::SendNotify(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A restore request clears m_maximizedLock before the notice travels on.
    if (msg == WM_SYSCOMMAND && wParam == SC_RESTORE) m_maximizedLock = false;
    return CVContainer::SendNotify(msg, wParam, lParam);
}

void CVirSkinMainContainer::Draw(HDC dc, const RECT* clip)
{
    if (!IsVisible()) return;
    DrawBackground(dc, m_rect);
    if (!m_style.noCaption) DrawCaption(dc);
    DrawChildren(dc, clip ? *clip : m_rect);
}

void CVirSkinMainContainer::DrawBackground(HDC dc, const RECT& rect) const
{
    if (m_style.background.empty()) return;
    const RECT& margins = m_style.backgroundMargins;
    CSkinMgr::GetInstance()->GetImage(m_style.background)->DrawNineGrid(dc, rect, margins, ScaleMargins(margins), 0, 0, 255);
}

void CVirSkinMainContainer::DrawCaption(HDC dc)
{
    const int x = m_rect.left + m_style.resizeBorder.left + m_style.iconX;
    const int y = m_rect.top + m_style.resizeBorder.top + m_style.iconY;
    int iconWidth = 0;
    int iconHeight = kNoIconHeight;
    if (!m_style.icon.empty()) {
        CSkinImage* icon = CSkinMgr::GetInstance()->GetImage(m_style.icon);
        if (icon->IsLoaded()) {
            icon->DrawCellAt(dc, x, y, 0, 0, 255);
            iconWidth = icon->CellWidth();
            iconHeight = icon->CellHeight();
        }
    }
    std::wstring title = m_text;
    // Without text of its own, the title comes from the window, cut to 1024 characters.
    if (title.empty() && GetHwnd()) title = miniwnd::CWindowSystem::GetWindowText(GetHwnd()).substr(0, 1024);
    if (title.empty() || !m_mgr || !m_mgr->GetRenderer()) return;
    // The title starts after the icon plus the style's gap and stops at the right resize border.
    // Its height matches the icon, or 20 pixels without one.
    RECT titleRect{x + iconWidth + m_style.titleGap, y, m_rect.right - m_style.resizeBorder.right, y + iconHeight};
    const COLORREF colour = (m_active ? m_style.activeTitleColour : m_style.inactiveTitleColour) | 0xFF000000;
    m_mgr->GetRenderer()->DrawText(dc, colour, m_titleFont, &titleRect, title.c_str(), int(title.size()),
                                   DT_SINGLELINE | DT_VCENTER | DT_WORD_ELLIPSIS);
}

int CVirSkinMainContainer::NcHitTest(POINT point)
{
    if (!PtInRect(m_rect, point)) return HTTRANSPARENT;
    const DWORD style = HostStyle();
    const bool zoomed = GetHwnd() && miniwnd::CWindowSystem::IsZoomed(GetHwnd());
    // Resize zones apply only to a sizable window that is not maximised.
    if ((style & WS_THICKFRAME) && !zoomed) {
        const RECT& b = m_style.resizeBorder;
        const int x = point.x - m_rect.left;
        const int y = point.y - m_rect.top;
        const int w = m_rect.Width();
        const int h = m_rect.Height();
        const bool onLeft = x < b.left, onTop = y < b.top;
        const bool onRight = x >= w - b.right, onBottom = y >= h - b.bottom;
        const bool nearLeft = x < b.left + kCornerExtra, nearTop = y < b.top + kCornerExtra;
        const bool nearRight = x >= w - b.right - kCornerExtra, nearBottom = y >= h - b.bottom - kCornerExtra;
        const bool gripRight = x >= w - b.right - kGripExtra, gripBottom = y >= h - b.bottom - kGripExtra;
        // Corners are checked before edges. For example, with width 400 and a right border of 4, x
        // 393 is not on the right edge but is within the 4-pixel grip reach, so near the bottom it
        // still answers HTBOTTOMRIGHT.
        if ((onLeft && nearTop) || (onTop && nearLeft)) return HTTOPLEFT;
        if ((onRight && nearTop) || (onTop && nearRight)) return HTTOPRIGHT;
        if ((onLeft && nearBottom) || (onBottom && nearLeft)) return HTBOTTOMLEFT;
        if ((gripRight && nearBottom) || (gripBottom && nearRight)) return HTBOTTOMRIGHT;
        if (onLeft) return HTLEFT;
        if (onRight) return HTRIGHT;
        if (onTop) return HTTOP;
        if (onBottom) return HTBOTTOM;
    }
    const int answer = CVContainer::NcHitTest(point);
    // Where no child takes the point, the window is dragged as if by its caption.
    return answer != HTTRANSPARENT ? answer : HTCAPTION;
}

} // namespace miniskin
