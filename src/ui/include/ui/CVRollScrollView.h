#pragma once
// A container that shows a larger body through a viewport, with optional
// skinned scroll bars, wheel scrolling, drag (flick) scrolling with rubber-band
// edges, and inertia after a flick. Offsets (scrollX, scrollY) say how far the
// body is moved up and left; the body sits at (margins.left - scrollX,
// margins.top - scrollY) relative to the view.
//
// Drag scrolling, per button press:
//   idle --press in the view--> pressed --moved 6 px along an enabled axis--> dragging
//   pressed: a child that takes the drag, or the view moving, ends it (a click for the children)
//   dragging: offset = press offset + (press point - mouse), halved beyond either end;
//             release flings (StartFling) with the gesture's speed.
// Only the part of the body inside the viewport is painted, and scrolling
// moves the body instead of laying the content out again.

#include "ui/CScrollAnimator.h"
#include "ui/CVContainer.h"
#include "ui/ScrollTypes.h"

#include <string>

namespace miniskin {

class CVScrollBarBase;
class CVScrollViewBody;

class CVRollScrollView : public CVContainer {
public:
    enum DragAxis { kDragVertical = 1, kDragHorizontal = 2 };
    enum DragState { kDragIdle = 0, kDragPressed = 1, kDragging = 2 };
    // The end of a drag: distance, time in tenths of a second, speed per tenth.
    struct Gesture {
        int dx = 0;
        int dy = 0;
        double elapsed = 0;
        double vx = 0;
        double vy = 0;
    };
    static constexpr int kDragThreshold = 6;
    static constexpr UINT kAnimationMs = 10;

    explicit CVRollScrollView(int dragAxes = kDragVertical | kDragHorizontal, int type = VT_ROLLSCROLLVIEW);
    ~CVRollScrollView() override;

    void OnCreate() override;
    void OnSize() override;
    void Draw(HDC dc, const RECT* clip) override;
    // Always reports the wheel as handled.
    bool OnMouseWheel(bool down, POINT point) override;
    LRESULT SendNotify(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnLButtonDown() override;
    bool OnMouseDrag() override;
    void OnLButtonUp() override;
    void OnTimer(UINT_PTR timerId, DWORD time) override;
    // The whole view takes the mouse (it is never part of a caption).
    int NcHitTest(POINT point) override;

    // Called after the offset changed through ScrollToNotify (drags, animation).
    virtual void OnScrollChanged(int oldX, int oldY);
    // Called when an animation has come to rest; edgeHit as in CScrollAnimator.
    virtual void OnScrollStop(int edgeHit);
    virtual CVScrollBarBase* CreateVBar();
    virtual CVScrollBarBase* CreateHBar();
    virtual CVScrollViewBody* CreateBody();
    // Hooks: OnHScrolled follows line steps of the horizontal bar; nothing calls OnVScrolled.
    virtual void OnVScrolled(int pos);
    virtual void OnHScrolled(int pos);
    // What a release after a drag does; nothing here (the body springs back into range).
    virtual void StartFling(const Gesture& gesture);
    // The press has turned into a drag scroll.
    virtual void OnDragScrollStart();

    // Moves the body; false when the offset did not change.
    bool ScrollTo(int x, int y, bool redraw);
    // ScrollTo, then OnScrollChanged when the offset changed.
    bool ScrollToNotify(int x, int y, bool redraw);
    // Scrolls by the least distance that shows target (client coordinates)
    // whole in the part of the view the body is painted in; a target larger
    // than that part shows its top left. False when nothing moved.
    bool ScrollIntoView(const RECT& target);
    int GetMaxScrollX() const;
    int GetMaxScrollY() const;
    // Stops a running animation and starts a fling with these velocities (pixels per 10 ms).
    void AnimateFling(int velocityX, int velocityY);
    void StopAnimation();
    // From the body: its size changed.
    void OnBodySized();

    // Settings; those of the bars take effect when the view is created.
    void SetMargins(const RECT& margins) { m_margins = margins; }
    void SetLineSteps(int stepX, int stepY);
    void SetBarImages(const std::wstring& vTrack, const std::wstring& vThumb, const std::wstring& hTrack,
                      const std::wstring& hThumb);
    void SetBarSizes(int vBarWidth, int hBarHeight);
    void SetBarOffsets(int vBarTop, int hBarLeft);
    void SetAutoBars(bool vertical, bool horizontal);
    // On (the default): a bar is shown exactly while its axis has something to scroll.
    void SetBarsFollowContent(bool on) { m_barsFollowContent = on; }
    void SetOverlayBars(bool overlay) { m_overlayBars = overlay; }
    void SetBarColours(COLORREF colour, COLORREF activeColour);
    void SetDragScroll(bool on) { m_dragScroll = on; }

    int ScrollX() const { return m_scrollX; }
    int ScrollY() const { return m_scrollY; }
    CVScrollViewBody* Body() const { return m_body; }
    CVScrollBarBase* VBar() const { return m_vBar; }
    CVScrollBarBase* HBar() const { return m_hBar; }
    int DragStateNow() const { return m_dragState; }
    UINT_PTR AnimationTimer() const { return m_timerId; }
    const RECT& Margins() const { return m_margins; }
    // Viewport width and height: the view minus its margins.
    int ViewportWidth() const { return m_rect.Width() - m_margins.left - m_margins.right; }
    int ViewportHeight() const { return m_rect.Height() - m_margins.top - m_margins.bottom; }
    bool BarShown(const CVScrollBarBase* bar) const;
    // How much of the viewport's width the vertical bar takes while it shows
    // beside the body: its width and a gap of kBarGap. The body is clipped by
    // it, and a filling list makes its rows that much narrower.
    int VBarRoom() const;
    static constexpr int kBarGap = 5;
    // The part of the view the body is painted in.
    RECT BodyClip() const;
    int VBarWidth() const { return m_vBarWidth; }
    int HBarHeight() const { return m_hBarHeight; }
    bool OverlayBars() const { return m_overlayBars; }

protected:
    // Milliseconds for the drag gesture (tests give their own clock).
    virtual DWORD TickNow() const;
    CVScrollViewBody* m_body = nullptr;
    CVScrollBarBase* m_vBar = nullptr;
    CVScrollBarBase* m_hBar = nullptr;
    int m_scrollX = 0;
    int m_scrollY = 0;
    int m_lineStepX = 15;
    int m_lineStepY = 15;

private:
    void PlaceBody();
    void PlaceBars();
    void RefreshBars();
    void FollowContent(CVScrollBarBase* bar, bool needed);
    void ClampOffsets();
    void MoveBody();
    void HandleVScroll(WPARAM wParam);
    void HandleHScroll(WPARAM wParam);
    void CancelDrag();
    bool PastThreshold(POINT mouse) const;
    bool ViewMovedSincePress() const;
    void DragTo(POINT mouse);
    static int RubberBand(int offset, int max);
    void FinishDrag();
    void RefreshHover();
    bool OutOfRange() const;

    std::wstring m_vTrackImage, m_vThumbImage, m_hTrackImage, m_hThumbImage;
    RECT m_margins{};
    int m_vBarTop = 0;
    int m_hBarLeft = 0;
    int m_vBarWidth = 10;
    int m_hBarHeight = 10;
    bool m_autoVBar = true;
    bool m_autoHBar = true;
    bool m_barsFollowContent = true;
    bool m_overlayBars = false;
    COLORREF m_barColour = 0;
    COLORREF m_barActiveColour = 0;
    bool m_dragScroll = true;

    POINT m_pressPoint{};
    int m_pressScrollX = 0;
    int m_pressScrollY = 0;
    POINT m_pressViewTopLeft{};
    DWORD m_pressTime = 0;
    CScrollAnimator m_animator;
    UINT_PTR m_timerId = 0;
    int m_dragState = kDragIdle;
    int m_dragAxes;
};

} // namespace miniskin
