#pragma once
// A skinned scroll bar: a track with a thumb child, holding the scroll
// information as a system scroll bar does (min, max, page, pos, trackPos).
// Dragging the thumb or clicking the track sends WM_VSCROLL (vertical) or
// WM_HSCROLL with SB_THUMBTRACK and the new position in the high word to the
// parent; the end of a thumb drag sends SB_ENDSCROLL. The arithmetic and its
// guard for an empty range are in CScrollThumbMath.

#include "ui/CVContainer.h"
#include "ui/ScrollTypes.h"

#include <string>

namespace miniskin {

class CSkinImage;
class CVScrollButtonBase;

class CVScrollBarBase : public CVContainer {
public:
    enum Orientation { kHorizontal = 0, kVertical = 1 };

    CVScrollBarBase(int orientation, int thumbLength);

    void OnCreate() override;
    void OnSize() override;
    // A press on the track (not on the thumb) jumps there: the thumb is centred on the point.
    bool OnLButtonDown() override;
    void Draw(HDC dc, const RECT* clip) override;

    virtual CVScrollButtonBase* CreateThumb(COLORREF colour, COLORREF activeColour) = 0;
    virtual CVScrollButtonBase* CreateImageThumb(const std::wstring& image, const std::wstring& grip) = 0;

    // Takes the fields named by info.fMask (SIF_RANGE, SIF_PAGE, SIF_POS, SIF_TRACKPOS).
    void SetScrollInfo(const SCROLLINFO& info, bool redraw);
    // Fills the fields named by info.fMask.
    void GetScrollInfo(SCROLLINFO& info) const;
    void SetScrollPos(int pos, bool redraw);
    // Track image (drawn in three parts along the bar) and thumb image (3 state columns).
    void SetImages(const std::wstring& track, const std::wstring& thumb);
    void SetThumbColours(COLORREF colour, COLORREF activeColour);

    // From the thumb: offset is where its start should be, along the bar.
    void OnThumbTrack(int offset);
    void OnThumbEnd();

    bool Vertical() const { return m_orientation == kVertical; }
    int ThumbLength() const { return m_thumbLength; }
    int TrackLength() const { return Vertical() ? m_rect.Height() : m_rect.Width(); }
    bool Dragging() const { return m_dragging; }
    CVScrollButtonBase* Thumb() const { return m_thumb; }

private:
    // Puts the thumb where the position says (not while it is being dragged).
    void PlaceThumb(bool redraw);
    void MoveThumbTo(int offset, bool redraw);
    void SendTrack(int trackPos);

    CVScrollButtonBase* m_thumb = nullptr;
    int m_orientation;
    int m_thumbLength;
    SCROLLINFO m_info;
    std::wstring m_trackImage;
    std::wstring m_thumbImage;
    bool m_dragging = false;
    COLORREF m_thumbColour = 0;
    COLORREF m_thumbActiveColour = 0;
};

} // namespace miniskin
