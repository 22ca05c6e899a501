#include "app/CLlmsListItem.h"

#include "app/WizardIds.h"
#include "app/WizardControls.h"
#include "ui/CScreenDpi.h"
#include "ui/CVImage.h"
#include "ui/CVStatic.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

using namespace miniskin;

namespace {

// Places at 96 DPI, relative to the row.
constexpr int kTextLeft = 20;
constexpr int kLabelTop = 15;
constexpr int kDescriptionGap = 5;   // below the label
constexpr int kMarkGap = 10;         // before the badge and before the installed mark
constexpr int kMarkSize = 24;
constexpr int kButtonFromRight = 120;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 30;
constexpr int kTextToButton = 10;    // texts end this far before the button

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

CVStatic* AddRowText(CVContainer* row, const std::wstring& text, const wchar_t* font, COLORREF colour, int id)
{
    CVStatic* label = wizard::AddLabel(row, text, font, colour, id);
    label->SetTipWhenTruncated(true);
    return label;
}

CVImage* AddPicture(CVContainer* row, const wchar_t* name, int id, int width, int height)
{
    auto* picture = new CVImage();
    picture->SetImage(name);
    picture->SetId(id);
    picture->Create(row, 0, 0, width, height);
    return picture;
}

} // namespace

CLlmsListItem::CLlmsListItem(int id, int width, int height, const jsondata::Data& entry, bool installed)
    : CVListItem(id, width, height), m_entry(entry), m_installed(installed)
{
    m_entry.GetWString("value", &m_value);
}

void CLlmsListItem::OnCreate()
{
    CVListItem::OnCreate();
    std::wstring labelText;
    if (!m_entry.GetWString("label", &labelText))
        labelText = m_value;
    std::wstring descText;
    m_entry.GetWString("text", &descText);
    bool recommend = false;
    m_entry.GetBool("recommend", &recommend);

    m_name = AddRowText(this, labelText, L"bold_font_2", 0xEF6B4D, wizard::ID_ROW_LABEL);
    m_description = AddRowText(this, descText, L"title_font_2", 0x999999, wizard::ID_ROW_TEXT);
    if (recommend) {
        // The badge's picture is drawn for 96 DPI: it scales like every other size.
        m_badge = AddPicture(this, L"recommand.png", wizard::ID_ROW_BADGE, 0, 0);
        m_badge->AutoSize();
        m_badge->SetSize(ScaleX(m_badge->Rect().Width()), ScaleY(m_badge->Rect().Height()), false);
    }
    if (m_installed)
        m_installedMark = AddPicture(this, L"installed.png", wizard::ID_ROW_INSTALLED, ScaleX(kMarkSize), ScaleY(kMarkSize));
    CreateButton();
    Layout();
}

void CLlmsListItem::CreateButton()
{
    m_button = wizard::AddActionButton(this, m_installed ? L"立即打开" : L"一键安装",
                                       m_installed ? wizard::CMD_RUN_INSTALLED : wizard::CMD_INSTALL_MODEL,
                                       L"bold_font_2", kButtonWidth, kButtonHeight);
}

int CLlmsListItem::MarksWidth() const
{
    int width = 0;
    for (const CVWndBase* mark : {static_cast<const CVWndBase*>(m_badge), static_cast<const CVWndBase*>(m_installedMark)})
        if (mark)
            width += ScaleX(kMarkGap) + mark->Rect().Width();
    return width;
}

// First line: the label, then the badge and the installed mark, each kMarkGap
// after the one before, all centred on the label's line. Second line: the
// description. Both lines end kTextToButton before the button.
void CLlmsListItem::Layout()
{
    if (!m_button)
        return;
    const int buttonLeft = m_rect.Width() - ScaleX(kButtonFromRight);
    m_button->MoveTo(buttonLeft, (m_rect.Height() - ScaleY(kButtonHeight)) / 2, false);
    const int left = ScaleX(kTextLeft);
    const int textRight = buttonLeft - ScaleX(kTextToButton);

    m_name->MoveTo(left, ScaleY(kLabelTop), false);
    m_name->AutoSize(std::max(0, textRight - left - MarksWidth()), false);
    const RECT name = m_name->Rect();
    const int lineMiddle = (name.top + name.bottom) / 2 - m_rect.top;
    int x = name.right - m_rect.left;
    for (CVWndBase* mark : {static_cast<CVWndBase*>(m_badge), static_cast<CVWndBase*>(m_installedMark)}) {
        if (!mark)
            continue;
        x += ScaleX(kMarkGap);
        mark->MoveTo(x, lineMiddle - mark->Rect().Height() / 2, false);
        x += mark->Rect().Width();
    }
    m_description->MoveTo(left, name.bottom - m_rect.top + ScaleY(kDescriptionGap), false);
    m_description->AutoSize(std::max(0, textRight - left), false);
}

// The border: blue while hovered, light grey otherwise (ARGB 0xFF4D6BEF and 0xFFCCCCCC).
void CLlmsListItem::Draw(HDC dc, const RECT* clip)
{
    if (!IsVisible())
        return;
    const double inset = ScaleX(1);
    const double pen = ScaleX(1);
    cairo_save(dc);
    if (m_hovered)
        cairo_set_source_rgb(dc, 0x4D / 255.0, 0x6B / 255.0, 0xEF / 255.0);
    else
        cairo_set_source_rgb(dc, 0xCC / 255.0, 0xCC / 255.0, 0xCC / 255.0);
    cairo_set_line_width(dc, pen);
    RoundedRect(dc, m_rect.left + inset + pen / 2, m_rect.top + inset + pen / 2, m_rect.Width() - 2 * inset - pen,
                m_rect.Height() - 2 * inset - pen, ScaleX(3));
    cairo_stroke(dc);
    cairo_restore(dc);
    DrawChildren(dc, clip ? *clip : m_rect);
}

// The list gives the row its width after the row was made (and again when
// its scroll bar comes or goes): the button keeps to the right end and the
// texts are fitted again.
void CLlmsListItem::OnSize()
{
    CVListItem::OnSize();
    Layout();
}

LRESULT CLlmsListItem::SendNotify(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && m_button && LOWORD(wParam) == m_button->Id())
        return CVListItem::SendNotify(msg, wParam, reinterpret_cast<LPARAM>(&m_value));
    return CVListItem::SendNotify(msg, wParam, lParam);
}
