#include "ui/CVRadioBox.h"

#include "ui/CDrawRender.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVWndMgr.h"

#include <algorithm>

namespace miniskin {

CVRadioBox::CVRadioBox(const std::wstring& text, int id) : CVButtonBase(VT_RADIOBOX)
{
    m_text = text;
    m_id = id;
    // The box takes part in Tab order.
    m_flags |= VF_TABSTOP;
}

void CVRadioBox::SetImage(const std::wstring& name, int columns)
{
    // The image is loaded as the given number of columns in one row.
    m_image = CSkinMgr::GetInstance()->GetImage(name, columns, 1, true);
}

void CVRadioBox::ApplyStyle(const CheckStyle* style, int columns)
{
    if (!style) return;
    if (!style->imageName.empty()) SetImage(style->imageName, columns);
    if (const StaticStyle* text = style->textStyle) {
        m_textColour = text->textColour;
        m_disabledTextColour = text->disabledColour;
        m_font = CSkinMgr::GetInstance()->GetFont(text->fontName);
    }
    // The gap between image and text is scaled for the screen.
    m_textGap = ScaleX(style->textGap);
}

int CVRadioBox::Column()
{
    if (!m_image) return 0;
    // With 8 columns, half is 4: the state picks one of columns 0..3, and a checked box adds 4. A
    // half outside 1..5 always uses column 0, plus half when checked.
    const int half = m_image->Cols() / 2;
    const int column = (half >= 1 && half <= 5) ? ColumnFor(half, GetState()) : 0;
    return IsChecked() ? column + half : column;
}

void CVRadioBox::OnClick()
{
    // Clicking a checked box does nothing; this box never clears itself.
    if (IsChecked()) return;
    SetFlag(VF_CHECKED, true);
    Invalidate();
    SendNotify(WM_COMMAND, WPARAM(m_id), 1);
}

void CVRadioBox::AutoSize(int maxWidth, bool redraw)
{
    SIZE text;
    CDrawRender::GdiLayered2()->MeasureText(m_text.c_str(), -1, m_font, GetHwnd(), &text);
    // A negative maxWidth means no cap. The width is the text, plus 20 scaled pixels, plus one
    // image cell.
    int width = maxWidth >= 0 ? std::min(text.cx, maxWidth) : text.cx;
    width += ScaleX(20) + (m_image ? m_image->CellWidth() : 0);
    // Both the old and the new area are invalidated, so shrinking leaves no trace. Only the right
    // edge changes.
    if (redraw) Invalidate();
    m_rect.right = m_rect.left + width;
    if (redraw) Invalidate();
}

void CVRadioBox::Draw(HDC dc, const RECT*)
{
    int textLeft = m_rect.left;
    if (m_image) {
        const int y = m_rect.top + (m_rect.Height() - m_image->CellHeight()) / 2;
        // The cell is drawn at full alpha.
        m_image->DrawCellAt(dc, m_rect.left, y, 0, Column(), 255);
        textLeft += m_image->CellWidth() + m_textGap;
    }
    // The image is drawn even when there is no caption or renderer.
    if (m_text.empty() || !m_mgr || !m_mgr->GetRenderer()) return;
    SIZE size;
    CDrawRender::GdiLayered2()->MeasureText(m_text.c_str(), -1, m_font, GetHwnd(), &size);
    const int top = m_rect.top + (m_rect.Height() - size.cy) / 2;
    // The text rectangle never passes the control's right edge.
    RECT rect{textLeft, top, std::min(textLeft + size.cx, m_rect.right), top + size.cy};
    // The colour follows the enabled state and is made opaque.
    const COLORREF colour = (IsEnabled() ? m_textColour : m_disabledTextColour) | 0xFF000000;
    m_mgr->GetRenderer()->DrawText(dc, colour, m_font, &rect, m_text.c_str(), -1, DT_SINGLELINE);
}

} // namespace miniskin
