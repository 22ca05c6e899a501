/*
 * Implements a skinned scroll bar that keeps its own SCROLLINFO, owns one thumb child and reports
 * movement to its parent as WM_VSCROLL or WM_HSCROLL notices. OnCreate builds the thumb through
 * the CreateThumb or CreateImageThumb hook, sized across the whole bar. SetScrollInfo and OnSize
 * then reposition the thumb through PlaceThumb. During a drag, OnThumbTrack moves the thumb itself
 * and sends SB_THUMBTRACK only when the tracked position changes, and PlaceThumb stays out of the
 * way until OnThumbEnd clears the drag flag and sends SB_ENDSCROLL. A click on bare track jumps
 * straight to the matching position.
 */
#include "ui/CVScrollBarBase.h"

#include "ui/CScrollThumbMath.h"
#include "ui/CSkinImage.h"
#include "ui/CSkinMgr.h"
#include "ui/CVScrollButtonBase.h"
#include "ui/CVWndMgr.h"
#include "diag/Log.h"

#include <algorithm>

namespace miniskin {

CVScrollBarBase::CVScrollBarBase(int orientation, int thumbLength)
    : CVContainer(0, VT_SCROLLBAR), m_orientation(orientation), m_thumbLength(thumbLength)
{
    m_info.nPos = m_info.nMin;
    // -1 marks that no track position has been sent.
    m_info.nTrackPos = -1;
}

void CVScrollBarBase::SetImages(const std::wstring& track, const std::wstring& thumb)
{
    m_trackImage = track;
    m_thumbImage = thumb;
}

void CVScrollBarBase::SetThumbColours(COLORREF colour, COLORREF activeColour)
{
    m_thumbColour = colour;
    m_thumbActiveColour = activeColour;
}

void CVScrollBarBase::OnCreate()
{
    core_log::write_log("VirSkinCtrl", 0, "CVScrollBarBase:OnCreate");
    // A thumb image name selects the image thumb; otherwise the thumb is painted in colours. A
    // hook may return null, and then every later thumb step does nothing.
    m_thumb = m_thumbImage.empty() ? CreateThumb(m_thumbColour, m_thumbActiveColour) : CreateImageThumb(m_thumbImage, L"");
    if (!m_thumb) return;
    // The thumb spans the bar's full cross size and is m_thumbLength long along it.
    const int thickness = Vertical() ? m_rect.Width() : m_rect.Height();
    if (Vertical())
        m_thumb->Create(this, 0, 0, thickness, m_thumbLength);
    else
        m_thumb->Create(this, 0, 0, m_thumbLength, thickness);
    PlaceThumb(false);
}

void CVScrollBarBase::OnSize()
{
    if (!m_thumb) return;
    if (Vertical())
        m_thumb->SetSize(m_rect.Width(), m_thumbLength, false);
    else
        m_thumb->SetSize(m_thumbLength, m_rect.Height(), false);
    PlaceThumb(false);
}

void CVScrollBarBase::SetScrollInfo(const SCROLLINFO& info, bool redraw)
{
    // Only fields named in fMask change. The thumb is placed again after every call, even when
    // nothing changed.
    if (info.fMask & SIF_RANGE) {
        m_info.nMin = info.nMin;
        m_info.nMax = info.nMax;
    }
    if (info.fMask & SIF_PAGE) m_info.nPage = info.nPage;
    if (info.fMask & SIF_POS) m_info.nPos = info.nPos;
    if (info.fMask & SIF_TRACKPOS) m_info.nTrackPos = info.nTrackPos;
    PlaceThumb(redraw);
}

void CVScrollBarBase::GetScrollInfo(SCROLLINFO& info) const
{
    if (info.fMask & SIF_RANGE) {
        info.nMin = m_info.nMin;
        info.nMax = m_info.nMax;
    }
    if (info.fMask & SIF_PAGE) info.nPage = m_info.nPage;
    if (info.fMask & SIF_POS) info.nPos = m_info.nPos;
    if (info.fMask & SIF_TRACKPOS) info.nTrackPos = m_info.nTrackPos;
}

void CVScrollBarBase::SetScrollPos(int pos, bool redraw)
{
    // Only fMask and nPos are set, and under SIF_POS SetScrollInfo reads no other field.
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = pos;
    SetScrollInfo(info, redraw);
}

void CVScrollBarBase::PlaceThumb(bool redraw)
{
    // While dragging, the mouse decides the thumb's place, so position updates from the owner must
    // not pull it back.
    if (m_dragging) return;
    MoveThumbTo(CScrollThumbMath::ThumbOffset(m_info, TrackLength(), m_thumbLength), redraw);
}

void CVScrollBarBase::MoveThumbTo(int offset, bool redraw)
{
    if (!m_thumb) return;
    if (Vertical())
        m_thumb->MoveTo(0, offset, redraw);
    else
        m_thumb->MoveTo(offset, 0, redraw);
}

// Runs on each drag step with the thumb's wanted leading edge along the bar. The offset is clamped
// into the track and the thumb is painted at once through the host's UpdateNow. The matching
// position is sent only if it differs from the last one sent, so a slow drag does not repeat the
// same notice.
void CVScrollBarBase::OnThumbTrack(int offset)
{
    m_dragging = true;
    offset = CScrollThumbMath::ClampOffset(offset, TrackLength(), m_thumbLength);
    MoveThumbTo(offset, true);
    if (m_mgr && m_mgr->Owner()) m_mgr->Owner()->UpdateNow();
    const auto trackPos = CScrollThumbMath::TrackPosAt(m_info, offset, TrackLength(), m_thumbLength);
    // TrackPosAt may give no position, and then nothing is sent.
    if (!trackPos || *trackPos == m_info.nTrackPos) return;
    core_log::write_log("VirSkinCtrl", 0, "ButtonPos:%d nTrackPos:%d", offset, *trackPos);
    SendTrack(*trackPos);
}

void CVScrollBarBase::OnThumbEnd()
{
    // Clearing the drag flag first lets PlaceThumb move the thumb again, to where m_info now puts
    // it.
    m_dragging = false;
    m_info.nTrackPos = -1;
    PlaceThumb(true);
    SendNotify(Vertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

void CVScrollBarBase::SendTrack(int trackPos)
{
    // nTrackPos holds the last position sent; OnThumbTrack compares each new position with it.
    m_info.nTrackPos = trackPos;
    SendNotify(Vertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, trackPos), 0);
}

bool CVScrollBarBase::OnLButtonDown()
{
    // A press on the thumb reaches the thumb through the container; only a press on bare track is
    // handled here.
    if (ChildUnderMouse()) return CVContainer::OnLButtonDown();
    if (!m_mgr) return false;
    const POINT mouse = m_mgr->MousePos();
    const int along = Vertical() ? mouse.y - m_rect.top : mouse.x - m_rect.left;
    // The requested position centres the thumb on the mouse. With the mouse 100 pixels along and a
    // 20-pixel thumb, the thumb's edge is asked to be at 90.
    const auto trackPos = CScrollThumbMath::TrackPosAt(m_info, along - m_thumbLength / 2, TrackLength(), m_thumbLength);
    if (!trackPos) return true;
    SendTrack(*trackPos);
    // A click is over at once: the next one sends its position even when it is the same.
    m_info.nTrackPos = -1;
    return true;
}

void CVScrollBarBase::Draw(HDC dc, const RECT* clip)
{
    if (!IsVisible()) return;
    // The track image is drawn in three parts along the bar. Each end cap takes a third of the
    // image cell but never more than half the bar, so the caps of a short bar do not overlap.
    if (!m_trackImage.empty()) {
        CSkinImage* track = CSkinMgr::GetInstance()->GetImage(m_trackImage);
        if (track && Vertical())
            track->DrawThreeV(dc, m_rect, 0, 0, std::min(track->CellHeight() / 3, m_rect.Height() / 2));
        else if (track)
            track->DrawThreeH(dc, m_rect, 0, 0, std::min(track->CellWidth() / 3, m_rect.Width() / 2));
    }
    DrawChildren(dc, clip ? *clip : m_rect);
}

} // namespace miniskin
