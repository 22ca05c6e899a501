/*
 * Keeps one body child inside the margins and scrolls it by moving its origin to the margin minus
 * the scroll offsets, with a vertical and a horizontal bar kept in step. OnCreate builds the body
 * and bars through overridable factory methods, then places and ranges the bars; resizes go
 * OnSize, OnBodySized, then ClampOffsets and RefreshBars. Offsets change through the wheel, bar
 * notifications routed by SendNotify, left-button drags that may overshoot the ends, and a timer
 * that steps m_animator. ScrollTo is the common point that stores m_scrollX/m_scrollY, moves the
 * body and sets the bar positions. Drags go idle, pressed, dragging and back to idle, and the
 * press snapshot fields are shared by DragTo, CancelDrag and FinishDrag.
 */
#include "ui/CVRollScrollView.h"

#include "ui/CVScrollBar.h"
#include "ui/CVScrollViewBody.h"
#include "ui/CVWndMgr.h"
#include "diag/Log.h"
#include "platform/EventLoop.h"

#include <algorithm>
#include <cairo.h>
#include <cstdlib>

namespace miniskin {

// m_dragAxes is a mask tested against kDragVertical and kDragHorizontal; with neither bit set, a
// press never passes the threshold and no drag scroll happens.
CVRollScrollView::CVRollScrollView(int dragAxes, int type) : CVContainer(0, type), m_dragAxes(dragAxes) {}

CVRollScrollView::~CVRollScrollView() { StopAnimation(); }

// The horizontal step is applied once per SB_LINEUP/SB_LINEDOWN in HandleHScroll; the vertical
// step is applied three times per wheel notch.
void CVRollScrollView::SetLineSteps(int stepX, int stepY)
{
    m_lineStepX = stepX;
    m_lineStepY = stepY;
}

// Read only by CreateVBar/CreateHBar, so these must be set before OnCreate to reach the bars.
void CVRollScrollView::SetBarImages(const std::wstring& vTrack, const std::wstring& vThumb, const std::wstring& hTrack,
                                    const std::wstring& hThumb)
{
    m_vTrackImage = vTrack;
    m_vThumbImage = vThumb;
    m_hTrackImage = hTrack;
    m_hThumbImage = hThumb;
}

// Read by PlaceBars, BodyClip and ClampOffsets, so new sizes take effect on the next OnSize.
void CVRollScrollView::SetBarSizes(int vBarWidth, int hBarHeight)
{
    m_vBarWidth = vBarWidth;
    m_hBarHeight = hBarHeight;
}

void CVRollScrollView::SetBarOffsets(int vBarTop, int hBarLeft)
{
    m_vBarTop = vBarTop;
    m_hBarLeft = hBarLeft;
}

// With an axis off, RefreshBars leaves that bar's range untouched and ClampOffsets does not limit
// that axis.
void CVRollScrollView::SetAutoBars(bool vertical, bool horizontal)
{
    m_autoVBar = vertical;
    m_autoHBar = horizontal;
}

// Like the images, these are copied into the bars only when they are created.
void CVRollScrollView::SetBarColours(COLORREF colour, COLORREF activeColour)
{
    m_barColour = colour;
    m_barActiveColour = activeColour;
}

// Empty hooks. OnScrollChanged gets the old offsets after each ScrollToNotify move, OnScrollStop
// gets the edge value when an animation ends, and OnHScrolled follows horizontal line steps.
void CVRollScrollView::OnScrollChanged(int, int) {}
void CVRollScrollView::OnScrollStop(int) {}
void CVRollScrollView::OnVScrolled(int) {}
void CVRollScrollView::OnHScrolled(int) {}
// Receives the release gesture; if it starts no timer, FinishDrag still pulls an overshot view
// back.
void CVRollScrollView::StartFling(const Gesture&) {}
void CVRollScrollView::OnDragScrollStart() {}

// FinishDrag measures the press duration as the difference of two of these values divided by 100.
DWORD CVRollScrollView::TickNow() const { return platform::GetTickCount(); }

// OnCreate skips a bar that an override returns as nullptr, so a view may have either bar alone or
// none.
CVScrollBarBase* CVRollScrollView::CreateVBar()
{
    auto* bar = new CVScrollBar(CVScrollBarBase::kVertical, 20);
    bar->SetThumbColours(m_barColour, m_barActiveColour);
    bar->SetImages(m_vTrackImage, m_vThumbImage);
    return bar;
}

CVScrollBarBase* CVRollScrollView::CreateHBar()
{
    auto* bar = new CVScrollBar(CVScrollBarBase::kHorizontal, 20);
    bar->SetThumbColours(m_barColour, m_barActiveColour);
    bar->SetImages(m_hTrackImage, m_hThumbImage);
    return bar;
}

CVScrollViewBody* CVRollScrollView::CreateBody() { return new CVScrollViewBody(this); }

// ---- layout ---------------------------------------------------------------

void CVRollScrollView::OnCreate()
{
    m_body = CreateBody();
    // The body starts at the top-left margin, as wide as the viewport and zero high.
    if (m_body) m_body->Create(this, m_margins.left, m_margins.top, std::max(0, ViewportWidth()), 0);
    m_vBar = CreateVBar();
    m_hBar = CreateHBar();
    for (CVScrollBarBase* bar : {m_vBar, m_hBar}) {
        if (!bar) continue;
        // Bars start hidden and zero-sized; PlaceBars sizes them and FollowContent may show them
        // once content overflows.
        bar->SetFlag(VF_VISIBLE, false);
        bar->Create(this, 0, 0, 0, 0);
    }
    PlaceBars();
    RefreshBars();
}

void CVRollScrollView::PlaceBars()
{
    const int w = m_rect.Width(), h = m_rect.Height();
    // The vertical bar sits inside the right margin with 3 more units of gap: for a width of 300,
    // right margin 4 and bar width 8, its left is 300-4-8-3=285.
    if (m_vBar)
        m_vBar->SetPos(w - m_margins.right - m_vBarWidth - 3, m_margins.top + m_vBarTop, m_vBarWidth,
                       std::max(0, h - m_margins.top), false);
    if (m_hBar)
        m_hBar->SetPos(m_margins.left + m_hBarLeft, h - m_margins.bottom - m_hBarHeight,
                       std::max(0, ViewportWidth() - m_hBarLeft), m_hBarHeight, false);
}

void CVRollScrollView::OnSize()
{
    PlaceBars();
    // Only the body width tracks the viewport; its height is kept.
    if (m_body) m_body->SetSize(std::max(0, ViewportWidth()), m_body->Rect().Height(), false);
    OnBodySized();
}

void CVRollScrollView::OnBodySized()
{
    ClampOffsets();
    RefreshBars();
}

bool CVRollScrollView::BarShown(const CVScrollBarBase* bar) const { return bar && bar->IsVisible(); }

// A hidden or overlaid bar takes no width, because overlaid bars are painted over the content.
int CVRollScrollView::VBarRoom() const { return BarShown(m_vBar) && !m_overlayBars ? m_vBarWidth + kBarGap : 0; }

// Resizing may leave the offset past the new end: bring it back (one pixel
// more than drags may reach, as the bars' range allows).
void CVRollScrollView::ClampOffsets()
{
    if (!m_body) return;
    int x = m_scrollX, y = m_scrollY;
    // The limit is content size minus visible size: a body 1000 high in a 400 viewport with no
    // horizontal bar clamps y to 600, while GetMaxScrollY gives 599.
    if (m_autoVBar) {
        const int visible = ViewportHeight() - (BarShown(m_hBar) ? m_hBarHeight : 0);
        y = std::max(0, std::min(y, m_body->Rect().Height() - visible));
    }
    if (m_autoHBar) {
        const int visible = ViewportWidth() - (BarShown(m_vBar) ? m_vBarWidth : 0);
        x = std::max(0, std::min(x, m_body->Rect().Width() - visible));
    }
    // ScrollTo, not ScrollToNotify, so clamping after a resize calls no OnScrollChanged.
    ScrollTo(x, y, true);
}

void CVRollScrollView::FollowContent(CVScrollBarBase* bar, bool needed)
{
    // Does nothing unless m_barsFollowContent is set, and shows or hides only when visibility
    // differs from need.
    if (bar && m_barsFollowContent && bar->IsVisible() != needed) bar->Show(needed, true);
}

void CVRollScrollView::RefreshBars()
{
    if (!m_body) return;
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    if (m_vBar && m_autoVBar) {
        // Ranges use the 0..size-1 convention with one viewport as the page: a body 1000 high in a
        // 400 viewport gives nMax 999, nPage 400, and the bar is needed because 1000 > 400.
        info.nMax = m_body->Rect().Height() - 1;
        info.nPage = ViewportHeight();
        info.nPos = m_scrollY;
        m_vBar->SetScrollInfo(info, true);
        FollowContent(m_vBar, m_body->Rect().Height() > ViewportHeight());
    }
    if (m_hBar && m_autoHBar) {
        info.nMax = m_body->Rect().Width() - 1;
        info.nPage = ViewportWidth();
        info.nPos = m_scrollX;
        m_hBar->SetScrollInfo(info, true);
        FollowContent(m_hBar, m_body->Rect().Width() > ViewportWidth());
    }
}

// ---- offsets ----------------------------------------------------------------

int CVRollScrollView::GetMaxScrollX() const
{
    // Never negative: a body 1000 wide in a 400 viewport gives 599, and content that fits gives 0.
    return m_body ? std::max(0, m_body->Rect().Width() - ViewportWidth() - 1) : 0;
}

int CVRollScrollView::GetMaxScrollY() const
{
    return m_body ? std::max(0, m_body->Rect().Height() - ViewportHeight() - 1) : 0;
}

void CVRollScrollView::MoveBody()
{
    // Raising an offset moves the body up or left by the same amount.
    if (m_body) m_body->MoveTo(m_margins.left - m_scrollX, m_margins.top - m_scrollY, false);
}

bool CVRollScrollView::ScrollTo(int x, int y, bool redraw)
{
    // Unchanged offsets return false without touching the bars or redrawing.
    if (x == m_scrollX && y == m_scrollY) return false;
    // No clamping here: drags rely on this to hold offsets past either end, and bar ranges change
    // only in RefreshBars.
    m_scrollX = x;
    m_scrollY = y;
    MoveBody();
    if (m_vBar) m_vBar->SetScrollPos(m_scrollY, redraw);
    if (m_hBar) m_hBar->SetScrollPos(m_scrollX, redraw);
    if (redraw) Invalidate();
    return true;
}

bool CVRollScrollView::ScrollToNotify(int x, int y, bool redraw)
{
    // The old offsets are captured before ScrollTo overwrites them, so the hook sees both
    // positions.
    const int oldX = m_scrollX, oldY = m_scrollY;
    if (!ScrollTo(x, y, redraw)) return false;
    OnScrollChanged(oldX, oldY);
    return true;
}

namespace {

// How far to scroll along one axis so that [low, high) shows in [viewLow, viewHigh).
int ScrollNeeded(int low, int high, int viewLow, int viewHigh)
{
    // Returns a signed shift. Target [50,80) in view [100,300) gives -50; [280,320) gives +20; a
    // target longer than the view aligns its start.
    if (low < viewLow || high - low > viewHigh - viewLow) return low - viewLow;
    if (high > viewHigh) return high - viewHigh;
    return 0;
}

} // namespace

bool CVRollScrollView::ScrollIntoView(const RECT& target)
{
    // The target must be in the same coordinates as BodyClip, which is built from m_rect.
    const RECT view = BodyClip();
    const int x = std::clamp(m_scrollX + ScrollNeeded(target.left, target.right, view.left, view.right), 0,
                             std::max(0, GetMaxScrollX()));
    const int y = std::clamp(m_scrollY + ScrollNeeded(target.top, target.bottom, view.top, view.bottom), 0,
                             std::max(0, GetMaxScrollY()));
    if (x == m_scrollX && y == m_scrollY) return false;
    // The animation is stopped only when a move will actually happen, so a visible target leaves a
    // running fling alone.
    StopAnimation();
    return ScrollToNotify(x, y, true);
}

// ---- painting -----------------------------------------------------------------

RECT CVRollScrollView::BodyClip() const
{
    // Only the top margin is removed; the right loses margin plus bar room and the bottom loses
    // bar height plus margin only for shown, non-overlaid bars. The left edge stays at
    // m_rect.left.
    RECT clip = m_rect;
    clip.top += m_margins.top;
    if (VBarRoom() > 0) clip.right -= m_margins.right + VBarRoom();
    if (BarShown(m_hBar) && !m_overlayBars) clip.bottom -= m_hBarHeight + m_margins.bottom;
    return clip;
}

void CVRollScrollView::Draw(HDC dc, const RECT* clip)
{
    if (!IsVisible()) return;
    const RECT area = clip ? *clip : m_rect;
    RECT part;
    // The body is clipped to both BodyClip and its own rect, so content scrolled under the margins
    // or bars is not painted.
    if (m_body && m_body->IsVisible() && IntersectRect(part, area, BodyClip()) &&
        IntersectRect(part, part, m_body->Rect())) {
        cairo_save(dc);
        cairo_rectangle(dc, part.left, part.top, part.Width(), part.Height());
        cairo_clip(dc);
        m_body->Draw(dc, &part);
        cairo_restore(dc);
    }
    RECT inView;
    if (!IntersectRect(inView, area, m_rect)) return;
    // The other children, the bars included, are painted after the body so they sit above it.
    for (CVWndBase* child : m_children) {
        if (child == m_body || !child->IsVisible() || !IntersectRect(part, child->Rect(), inView)) continue;
        cairo_save(dc);
        cairo_rectangle(dc, part.left, part.top, part.Width(), part.Height());
        cairo_clip(dc);
        child->Draw(dc, &part);
        cairo_restore(dc);
    }
}

// Points that fail Hits report HTTRANSPARENT, so the hit test passes to whatever lies beneath.
int CVRollScrollView::NcHitTest(POINT point) { return Hits(point, false) ? HTCLIENT : HTTRANSPARENT; }

// ---- wheel and bars -------------------------------------------------------------

bool CVRollScrollView::OnMouseWheel(bool down, POINT point)
{
    // Children get the wheel first; after that the view consumes it, even when it cannot scroll.
    if (CVContainer::OnMouseWheel(down, point)) return true;
    if (!IsVisible() || !m_body) return true;
    const int bodyHeight = m_body->Rect().Height();
    if (bodyHeight <= m_rect.Height() - 2 * m_margins.top - m_margins.bottom) return true;
    StopAnimation();
    // With m_rect 400 high, margins of 10 top and bottom and a 1000 body, maxY is 620; a step of
    // 20 moves 60 per notch.
    const int maxY = std::max(0, bodyHeight - m_rect.Height() + m_margins.top + m_margins.bottom);
    const int y = std::clamp(m_scrollY + (down ? 3 : -3) * m_lineStepY, 0, maxY);
    if (ScrollTo(m_scrollX, y, true)) RefreshHover();
    return true;
}

// The content moved under a mouse that did not: hover goes to what is under it now.
void CVRollScrollView::RefreshHover()
{
    // Skipped while a child holds the press, so the pressed child is not retargeted mid-click.
    if (m_mgr && !m_pressedChild && PtInRect(m_rect, m_mgr->MousePos())) CVContainer::OnMouseMove();
}

LRESULT CVRollScrollView::SendNotify(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SCROLL_CANCELDRAG) {
        // A cancel outside an active drag is ignored; otherwise the press offsets come back.
        if (m_dragScroll && m_dragState == kDragging) CancelDrag();
        return 0;
    }
    if (msg == WM_VSCROLL) {
        HandleVScroll(wParam);
        return 0;
    }
    if (msg == WM_HSCROLL) {
        HandleHScroll(wParam);
        return 0;
    }
    return CVContainer::SendNotify(msg, wParam, lParam);
}

// Only a thumb position counts: line codes and the end of a thumb drag change nothing.
void CVRollScrollView::HandleVScroll(WPARAM wParam)
{
    if (LOWORD(wParam) != SB_THUMBTRACK || !m_vBar) return;
    SCROLLINFO info;
    info.fMask = SIF_TRACKPOS;
    m_vBar->GetScrollInfo(info);
    if (info.nTrackPos == m_scrollY) return;
    // The offset is set directly rather than through ScrollTo, so OnScrollChanged is not called
    // and the horizontal bar is not touched.
    m_scrollY = info.nTrackPos;
    MoveBody();
    Invalidate();
    m_vBar->SetScrollPos(m_scrollY, true);
}

void CVRollScrollView::HandleHScroll(WPARAM wParam)
{
    const WORD code = LOWORD(wParam);
    int x = m_scrollX;
    if (code == SB_LINEUP) {
        // Line steps are not clamped to the range here.
        x -= m_lineStepX;
    } else if (code == SB_LINEDOWN) {
        x += m_lineStepX;
    } else if (code == SB_THUMBTRACK && m_hBar) {
        SCROLLINFO info;
        info.fMask = SIF_TRACKPOS;
        m_hBar->GetScrollInfo(info);
        x = info.nTrackPos;
    }
    core_log::write_log("VScrollView", 0, "nNewPosX:%d m_nScrollPosX:%d", x, m_scrollX);
    if (x == m_scrollX) return;
    m_scrollX = x;
    if (m_hBar) m_hBar->SetScrollPos(m_scrollX, true);
    MoveBody();
    core_log::write_log("VScrollView", 0, "Body pos:%d nHorBar pos:%d nNewPosX:%d nTrackPos:%d",
                        m_body ? m_body->Rect().left - m_rect.left : 0, m_scrollX, x, int(HIWORD(wParam)));
    Invalidate();
    // Line steps report through OnHScrolled; thumb tracking does not.
    if (code == SB_LINEUP || code == SB_LINEDOWN || code == SB_ENDSCROLL) OnHScrolled(m_scrollX);
}

// ---- drag scrolling ---------------------------------------------------------------

bool CVRollScrollView::OnLButtonDown()
{
    const bool taken = CVContainer::OnLButtonDown();
    // The drag is armed even when a child took the press, and the view then reports the press as
    // handled.
    if (!m_dragScroll || !m_mgr || !PtInRect(m_rect, m_mgr->MousePos())) return taken;
    StopAnimation();
    m_dragState = kDragPressed;
    // Snapshot of mouse, offsets, view position and time; later drag steps measure everything from
    // it.
    m_pressPoint = m_mgr->MousePos();
    m_pressScrollX = m_scrollX;
    m_pressScrollY = m_scrollY;
    m_pressViewTopLeft = POINT{m_rect.left, m_rect.top};
    m_pressTime = TickNow();
    return true;
}

// If the view itself moved since the press, mouse deltas no longer measure a drag.
bool CVRollScrollView::ViewMovedSincePress() const { return m_pressViewTopLeft != POINT{m_rect.left, m_rect.top}; }

bool CVRollScrollView::PastThreshold(POINT mouse) const
{
    // Crossing kDragThreshold on either enabled axis starts the drag.
    if ((m_dragAxes & kDragVertical) && std::abs(mouse.y - m_pressPoint.y) >= kDragThreshold) return true;
    return (m_dragAxes & kDragHorizontal) && std::abs(mouse.x - m_pressPoint.x) >= kDragThreshold;
}

bool CVRollScrollView::OnMouseDrag()
{
    const bool taken = CVContainer::OnMouseDrag();
    if (!m_dragScroll || !m_mgr || m_dragState == kDragIdle) return taken;
    if (m_dragState == kDragPressed) {
        // A child handling the drag, or a moved view, gives the gesture up before any scrolling.
        if (taken || ViewMovedSincePress()) {
            m_dragState = kDragIdle;
            return taken;
        }
        // Moves under the threshold are swallowed so children see no drag either.
        if (!PastThreshold(m_mgr->MousePos())) return true;
        m_dragState = kDragging;
        OnDragScrollStart();
    }
    // Once dragging, a moved view undoes the drag back to the press offsets.
    if (ViewMovedSincePress()) {
        CancelDrag();
        return true;
    }
    DragTo(m_mgr->MousePos());
    return true;
}

int CVRollScrollView::RubberBand(int offset, int max)
{
    // Overshoot is halved: with max 600, 700 becomes 650 and -40 becomes -20; integer division
    // truncates toward zero.
    if (offset < 0) return offset / 2;
    if (offset > max) return max + (offset - max) / 2;
    return offset;
}

void CVRollScrollView::DragTo(POINT mouse)
{
    int x = m_scrollX, y = m_scrollY;
    // The offset follows the mouse inversely: a press offset of 100 and the mouse 50 above the
    // press point give 150 before rubber-banding.
    if (m_dragAxes & kDragVertical) y = RubberBand(m_pressScrollY + m_pressPoint.y - mouse.y, GetMaxScrollY());
    if (m_dragAxes & kDragHorizontal) x = RubberBand(m_pressScrollX + m_pressPoint.x - mouse.x, GetMaxScrollX());
    ScrollToNotify(x, y, true);
}

void CVRollScrollView::CancelDrag()
{
    m_dragState = kDragIdle;
    ScrollToNotify(m_pressScrollX, m_pressScrollY, true);
}

void CVRollScrollView::OnLButtonUp()
{
    CVContainer::OnLButtonUp();
    const int state = m_dragState;
    // State is reset before FinishDrag, so the hooks it calls see the view idle.
    m_dragState = kDragIdle;
    if (state == kDragging && m_mgr) FinishDrag();
}

void CVRollScrollView::FinishDrag()
{
    const POINT mouse = m_mgr->MousePos();
    Gesture gesture;
    gesture.dx = mouse.x - m_pressPoint.x;
    gesture.dy = mouse.y - m_pressPoint.y;
    // A zero duration is replaced below so the velocity division never divides by zero.
    gesture.elapsed = double(TickNow() - m_pressTime) / 100.0;
    if (gesture.elapsed == 0) gesture.elapsed = 0.0001;
    gesture.vx = gesture.dx / gesture.elapsed;
    gesture.vy = gesture.dy / gesture.elapsed;
    StartFling(gesture);
    // A view that does not fling must still not stay pulled past an end.
    if (!m_timerId && OutOfRange()) AnimateFling(0, 0);
}

bool CVRollScrollView::OutOfRange() const
{
    // True after a drag has left offsets outside 0..max on either axis.
    return m_scrollX < 0 || m_scrollY < 0 || m_scrollX > GetMaxScrollX() || m_scrollY > GetMaxScrollY();
}

// ---- animation ---------------------------------------------------------------------

void CVRollScrollView::AnimateFling(int velocityX, int velocityY)
{
    // Any earlier timer is stopped first so only one animation runs.
    StopAnimation();
    m_animator.StartFling(velocityX, velocityY);
    m_timerId = StartTimer(kAnimationMs);
}

void CVRollScrollView::StopAnimation()
{
    // Repeated calls are harmless: the id and animator are cleared whether or not a timer ran.
    if (m_timerId) StopTimer(m_timerId);
    m_timerId = 0;
    m_animator.Clear();
}

void CVRollScrollView::OnTimer(UINT_PTR timerId, DWORD)
{
    // Timer zero and ids from stopped animations are ignored.
    if (timerId == 0 || timerId != m_timerId) return;
    int x = m_scrollX, y = m_scrollY;
    // Step updates x and y in place within the given maxima and returns true on the last frame.
    const bool done = m_animator.Step(x, y, GetMaxScrollX(), GetMaxScrollY());
    ScrollToNotify(x, y, true);
    if (!done) return;
    // The edge value is read before StopAnimation clears the animator.
    const int edgeHit = m_animator.EdgeHit();
    StopAnimation();
    RefreshHover();
    OnScrollStop(edgeHit);
}

} // namespace miniskin
