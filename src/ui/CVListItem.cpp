/*
 * Turns one list row into a container that holds a CVStatic label and, optionally, a CVImgButton
 * mark. The row lays both out, colours the label for normal, hovered or selected state, and fills
 * its background when hovered or selected. It finds its list through a CVListViewBody parent. When
 * that list shows a hot frame, the row hands hover to the body, which paints a band; the row's own
 * hover fill, colour change and mark are then skipped. A press becomes OnClick only if it did not
 * land on a child, the row has not moved since, and the pointer is still over the row.
 */
#include "ui/CVListItem.h"

#include "ui/CDrawRender.h"
#include "ui/CVImgButton.h"
#include "ui/CVListView.h"
#include "ui/CVListViewBody.h"
#include "ui/CVStatic.h"
#include "ui/CVWndMgr.h"

#include <algorithm>

namespace miniskin {

namespace {
// The mark is a square of this many pixels.
constexpr int kMarkSize = 16;
// The mark's left edge sits this far from the row's right edge. In a row 200 wide and 30 tall, the
// mark goes to x 182 and y (30 - 16) / 2 = 7.
constexpr int kMarkRightInset = 18;
// The label is never wider than the row width minus this.
constexpr int kLabelSpare = 20;
}

// The constructor only stores the size; the list reads InitialWidth and InitialHeight when it
// creates the row.
CVListItem::CVListItem(int id, int width, int height) : m_initialWidth(width), m_initialHeight(height) { m_id = id; }

// Gives null when the parent is not a list body, for example before Create.
CVListView* CVListItem::ListView() const
{
    auto* body = dynamic_cast<CVListViewBody*>(m_parent);
    return body ? body->List() : nullptr;
}

bool CVListItem::HotFrameMode() const
{
    const CVListView* list = ListView();
    return list && list->ShowHotFrame();
}

void CVListItem::OnCreate()
{
    // The label is created with zero size; LayoutLabel gives it its real size at the end of this
    // method.
    m_label = new CVStatic(m_text);
    m_label->SetDisabledTextColour(kDisabledTextColour);
    m_label->SetFont(m_labelFont);
    m_label->Create(this, 0, 0, 0, 0);
    // SetMark called before the row had a parent only stored its arguments. Now that the parent
    // exists, calling it again creates the button.
    if (!m_markImage.empty()) SetMark(m_markImage, m_markStates, m_markId);
    UpdateColours();
    LayoutLabel();
}

void CVListItem::OnSize()
{
    LayoutLabel();
    PlaceMark();
}

void CVListItem::SetItemText(const std::wstring& text)
{
    m_text = text;
    // Clearing the flag makes the next LayoutLabel measure again. Before OnCreate there is no
    // label, so only m_text is stored and the label picks it up when it is created.
    m_textMeasured = false;
    if (!m_label) return;
    m_label->SetText(text, false);
    LayoutLabel();
    Invalidate();
}

void CVListItem::SetLabelFont(HFONT font)
{
    m_labelFont = font;
    m_textMeasured = false;
    if (!m_label) return;
    m_label->SetFont(font);
    LayoutLabel();
}

void CVListItem::SetTextAlign(int align)
{
    m_textAlign = align;
    LayoutLabel();
}

void CVListItem::SetTextPos(int x, int y)
{
    m_textX = x;
    m_textY = y;
    LayoutLabel();
}

void CVListItem::SetColours(COLORREF text, COLORREF hoverBack, COLORREF hoverText, COLORREF selectedBack,
                            COLORREF selectedText)
{
    m_textColour = text;
    m_hoverBackColour = hoverBack;
    m_hoverTextColour = hoverText;
    m_selectedBackColour = selectedBack;
    m_selectedTextColour = selectedText;
    UpdateColours();
}

void CVListItem::SetMark(const std::wstring& image, int states, int markId)
{
    m_markImage = image;
    m_markStates = states;
    m_markId = markId;
    // Without a parent, the arguments are only stored and OnCreate replays them. Once a mark
    // exists, later calls update the stored fields but not the existing button.
    if (!m_parent || m_mark) return;   // made in OnCreate
    m_mark = new CVImgButton(markId);
    m_mark->SetImage(image, states);
    // The mark starts visible only if the row is hovered; OnMouseEnter and OnMouseLeave show and
    // hide it afterwards.
    m_mark->SetFlag(VF_VISIBLE, m_hovered);
    m_mark->Create(this, 0, 0, kMarkSize, kMarkSize);
    PlaceMark();
}

void CVListItem::PlaceMark()
{
    if (m_mark) m_mark->MoveTo(m_rect.Width() - kMarkRightInset, (m_rect.Height() - kMarkSize) / 2, false);
}

// As wide as the text, at most the row width - 20; x by alignment, y centred.
void CVListItem::LayoutLabel()
{
    if (!m_label) return;
    // Measured once per text and font: rows are resized far more often than relabelled.
    if (!m_textMeasured) {
        CDrawRender::GdiLayered2()->MeasureText(m_text.c_str(), -1, m_label->Font(), GetHwnd(), &m_textSize);
        m_textMeasured = true;
    }
    const SIZE text = m_textSize;
    const int rowWidth = m_rect.Width(), rowHeight = m_rect.Height();
    // A text 150 wide in a row 120 wide gives min(150, 100) = 100. A row narrower than 20 gives 0,
    // not a negative width.
    const int width = std::max(0, std::min(text.cx, rowWidth - kLabelSpare));
    int x = 2;
    // In a row 200 wide with a label 100 wide: left alignment gives x 2, centred gives (200 - 100)
    // / 2 = 50, and right gives 200 - 100 - 5 = 95.
    if (m_textAlign == kAlignCentre) x = (rowWidth - width) / 2;
    if (m_textAlign == kAlignRight) x = rowWidth - width - 5;
    // A negative m_textX or m_textY keeps the computed position; zero or more overrides it.
    if (m_textX >= 0) x = m_textX;
    // A row shorter than the text puts the label at 5 instead of a negative centred offset.
    int y = rowHeight < text.cy ? 5 : (rowHeight - text.cy) / 2;
    if (m_textY >= 0) y = m_textY;
    m_label->SetSize(width, text.cy, false);
    m_label->MoveTo(x, y, false);
}

void CVListItem::UpdateColours()
{
    if (!m_label) return;
    COLORREF colour = m_textColour;
    // Selection wins over hover; neither state gives the plain text colour.
    if (m_selected)
        colour = m_selectedTextColour;
    else if (m_hovered)
        colour = m_hoverTextColour;
    m_label->SetTextColour(colour);
}

void CVListItem::SetSelected(bool selected, bool redraw)
{
    // Setting the same state again changes nothing and does not repaint.
    if (m_selected == selected) return;
    m_selected = selected;
    UpdateColours();
    if (redraw) Invalidate();
}

void CVListItem::OnMouseEnter()
{
    m_hovered = true;
    SetFlag(VF_HOVER, true);
    // In hot-frame mode the body's SetHotItem repaints the band. The label colour, the mark and
    // the row's own repaint stay unchanged.
    if (HotFrameMode()) {
        if (auto* body = dynamic_cast<CVListViewBody*>(m_parent)) body->SetHotItem(this);
        return;
    }
    UpdateColours();
    if (m_mark) m_mark->Show(true, false);
    Invalidate();
}

void CVListItem::OnMouseLeave()
{
    // The container's own leave handling runs before the row clears its hover state.
    CVContainer::OnMouseLeave();
    m_hovered = false;
    SetFlag(VF_HOVER, false);
    if (HotFrameMode()) {
        auto* body = dynamic_cast<CVListViewBody*>(m_parent);
        // The hot item is cleared only while it is still this row, so a row that became hot in the
        // meantime keeps it.
        if (body && body->HotItem() == this) body->SetHotItem(nullptr);
        return;
    }
    UpdateColours();
    if (m_mark) m_mark->Show(false, false);
    // Repaints the whole list when the row is in one, otherwise just the row.
    if (CVListView* list = ListView())
        list->Invalidate();
    else
        Invalidate();
}

bool CVListItem::OnLButtonDown()
{
    // The pressed notice goes out before the container routes the press to a child.
    SendNotify(WM_LISTITEM_PRESSED, 0, reinterpret_cast<LPARAM>(this));
    // The row's position at press time is kept. If the list scrolls before the release, the row's
    // top changes and OnLButtonUp no longer counts a click.
    m_pressOrigin = POINT{m_rect.left, m_rect.top};
    m_pressed = true;
    CVContainer::OnLButtonDown();
    // The container's handler sets m_pressedChild when a child took the press; in that case the
    // row's own click is skipped.
    m_pressOnChild = m_pressedChild != nullptr;
    return true;
}

bool CVListItem::OnMouseDrag()
{
    // Drags go only to a pressed child; otherwise the drag is reported as not handled.
    return m_pressedChild ? CVContainer::OnMouseDrag() : false;
}

void CVListItem::OnLButtonUp()
{
    CVContainer::OnLButtonUp();
    // The release counts as a click only if all of these hold: the press started on the row
    // itself, not a child; the pointer is still over the row; and the row's top-left matches the
    // position stored at press time.
    const bool click = m_pressed && !m_pressOnChild && m_hovered && m_pressOrigin == POINT{m_rect.left, m_rect.top};
    m_pressed = false;
    m_pressOnChild = false;
    if (click) OnClick();
}

// Does nothing here.
void CVListItem::OnClick() {}

bool CVListItem::OnRButtonUp()
{
    // A child that handles the release takes precedence over the row's notice.
    if (CVContainer::OnRButtonUp()) return true;
    CVListView* list = ListView();
    NMLISTITEMRCLICK notice;
    notice.hdr.hwndFrom = GetHwnd();
    // The notice is stamped with the list's id, or 0 when there is no list; itemId identifies the
    // row.
    notice.hdr.idFrom = UINT_PTR(list ? list->Id() : 0);
    notice.hdr.code = NM_RCLICK;
    notice.itemId = m_id;
    SendNotify(WM_NOTIFY, WPARAM(notice.hdr.idFrom), reinterpret_cast<LPARAM>(&notice));
    return true;
}

void CVListItem::Draw(HDC dc, const RECT* clip)
{
    if (!IsVisible()) return;
    const RECT area = clip ? *clip : m_rect;
    RECT fill;
    // A selected row is filled in every mode, but the hover fill is skipped when the list draws a
    // hot frame.
    const bool hoverFill = m_hovered && !m_selected && !HotFrameMode();
    if ((hoverFill || m_selected) && IntersectRect(fill, area, m_rect)) {
        const COLORREF back = m_selected ? m_selectedBackColour : m_hoverBackColour;
        // The back colour is drawn fully opaque.
        CDrawRender::Gdi()->FillRect(dc, fill, ARGB(0xFF, back));
    }
    // Children paint over the fill, clipped to the same area.
    DrawChildren(dc, area);
}

} // namespace miniskin
