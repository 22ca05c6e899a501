/*
 * Builds the gallery's long list: a list view with image scroll bars, filled with rows that each
 * draw the list item's own label and mark and then a horizontal bar whose fill depends on the
 * row's index. AddLongList scales the 96-DPI geometry, creates the list, adds every row and lays
 * them out once at the end. A click on a row is passed up as WM_COMMAND with the row's id, so the
 * parent that handles WM_COMMAND sees which row was hit.
 */
#include "CGalleryList.h"

#include "ui/CDrawRender.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVListItem.h"
#include "ui/CVListView.h"

#include <string>

namespace svgallery {

using namespace miniskin;

namespace {

constexpr COLORREF kBarTrack = 0xEBE6E3;
constexpr COLORREF kBarFill = 0xFB6A50;

// A row with a bar whose length varies from row to row.
class CGalleryRow : public CVListItem {
public:
    // The row id is kFirstRowId plus the index, so row 5 gets 10005. The fill percent stays within
    // 0 to 100: index 3 gives 111 % 101 = 10, and index 0 gives 0.
    CGalleryRow(int index, int width, int height) : CVListItem(kFirstRowId + index, width, height), m_percent(index * 37 % 101)
    {
        SetIndex(index);
        SetItemText(L"第 " + std::to_wstring(index + 1) + L" 行");
        SetMark(L"success.png", 1);
    }

    void Draw(HDC dc, const RECT* clip) override
    {
        CVListItem::Draw(dc, clip);
        const RECT track = BarRect();
        CDrawRender::Gdi()->FillRect(dc, track, ARGB(0xFF, kBarTrack));
        RECT fill = track;
        // The fill is the same share of the track's width: a 200-pixel track at 10 percent ends 20
        // pixels after its left edge.
        fill.right = fill.left + track.Width() * m_percent / 100;
        CDrawRender::Gdi()->FillRect(dc, fill, ARGB(0xFF, kBarFill));
    }

    void OnClick() override { SendNotify(WM_COMMAND, WPARAM(m_id), 0); }

private:
    RECT BarRect() const
    {
        // The bar starts at 45 percent of the row's width and stops 26 scaled pixels before its
        // right edge. It is 6 pixels high and centred vertically: for a 28-pixel row its top is
        // (28 - 6) / 2 = 11 below the row's top.
        const int left = m_rect.left + m_rect.Width() * 45 / 100;
        const int right = m_rect.right - ScaleX(26);
        const int top = m_rect.top + (m_rect.Height() - ScaleY(6)) / 2;
        return RECT{left, top, right, top + ScaleY(6)};
    }

    int m_percent;
};

} // namespace

CVListView* AddLongList(CVContainer* parent, int x, int y, int width, int height, int rows)
{
    auto* list = new CVListView(CVListView::kLayoutFill);
    list->SetId(kLongListId);
    list->SetBarSizes(ScaleX(8), ScaleY(8));
    list->SetBarImages(L"scroll_track.png", L"scroll_thumb.png", L"", L"");
    list->Create(parent, ScaleX(x), ScaleY(y), ScaleX(width), ScaleY(height));
    HFONT font = CSkinMgr::GetInstance()->GetFont(L"normal_font");
    for (int i = 0; i < rows; ++i) {
        auto* row = new CGalleryRow(i, ScaleX(width), ScaleY(28));
        row->SetGap(ScaleY(2));
        row->SetLabelFont(font);
        list->AddItem(row);
    }
    // The layout runs once, after all rows have been added, rather than once for each AddItem.
    list->UpdateLayout();
    return list;
}

} // namespace svgallery
