#include "app/CLlmsListItem.h"

#include "app/WizardIds.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVButton.h"
#include "ui/CVImage.h"
#include "ui/CVStatic.h"

#include <cairo.h>
#include <cmath>

using namespace miniskin;

namespace {

constexpr COLORREF kDisabledText = 0x6E6E6E;

CVStatic* AddText(CVContainer* parent, const std::wstring& text, const wchar_t* font, COLORREF colour, int id)
{
    auto* label = new CVStatic(text, id);
    label->SetFont(CSkinMgr::GetInstance()->GetFont(font));
    label->SetTextColour(colour);
    label->SetDisabledTextColour(kDisabledText);
    label->Create(parent, 0, 0, 0, 0);
    label->AutoSize(-1, false);
    return label;
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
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
    std::wstring descText;
    m_entry.GetWString("label", &labelText);
    m_entry.GetWString("text", &descText);
    bool recommend = false;
    m_entry.GetBool("recommend", &recommend);

    CVStatic* label = AddText(this, labelText, L"bold_font_2", 0xEF6B4D, wizard::ID_ROW_LABEL);
    label->MoveTo(ScaleX(20), ScaleY(15), false);
    CVStatic* text = AddText(this, descText, L"title_font_2", 0x999999, wizard::ID_ROW_TEXT);
    text->MoveTo(ScaleX(20), label->Rect().bottom - m_rect.top + ScaleY(5), false);
    if (recommend) {
        auto* badge = new CVImage();
        badge->SetImage(L"recommand.png");
        badge->SetId(wizard::ID_ROW_BADGE);
        CSkinImage* image = badge->Image();
        const int w = image ? image->CellWidth() : 0;
        const int h = image ? image->CellHeight() : 0;
        badge->Create(this, label->Rect().right - m_rect.left + ScaleX(10),
                      label->Rect().top - m_rect.top + (label->Rect().Height() - h) / 2, w, h);
    }
    if (m_installed) {
        auto* mark = new CVImage();
        mark->SetImage(L"installed.png");
        mark->SetId(wizard::ID_ROW_INSTALLED);
        mark->Create(this, ScaleX(200), ScaleY(15), ScaleX(24), ScaleY(24));
    }
    m_button = new CVButton(m_installed ? L"立即打开" : L"一键安装",
                            m_installed ? wizard::CMD_RUN_INSTALLED : wizard::CMD_INSTALL_MODEL);
    m_button->SetFont(CSkinMgr::GetInstance()->GetFont(L"bold_font_2"));
    m_button->SetFlat(true);
    m_button->SetTextColour(0xFAFAFA);
    m_button->SetHoverTextColour(0xFAFAFA);
    m_button->SetFillColour(0xFB6A50);
    m_button->SetHoverFillColour(0xFC7A55);
    m_button->SetBorderColour(0xFB6A50);
    m_button->SetCornerRadius(ScaleX(5));
    m_button->SetCursor(IDC_HAND);
    m_button->Create(this, m_rect.Width() - ScaleX(120), (m_rect.Height() - ScaleY(30)) / 2, ScaleX(100), ScaleY(30));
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

// The button keeps its place at the right end when the list gives the row its width.
void CLlmsListItem::OnSize()
{
    CVListItem::OnSize();
    if (m_button)
        m_button->MoveTo(m_rect.Width() - ScaleX(120), (m_rect.Height() - ScaleY(30)) / 2, false);
}

LRESULT CLlmsListItem::SendNotify(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && m_button && LOWORD(wParam) == m_button->Id())
        return CVListItem::SendNotify(msg, wParam, reinterpret_cast<LPARAM>(&m_value));
    return CVListItem::SendNotify(msg, wParam, lParam);
}
