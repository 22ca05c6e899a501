/*
 * Floating tooltip window. ShowTip splits the text into one segment per line, lays the segments
 * out at the current DPI, and shows the window near the cursor or at a given point. SetTipText
 * turns each line into a "text=…,color=…,font=…" descriptor, and ParseSegment reads that back into
 * a TipSegment with a colour and a font. Layout measures every segment and stores its rectangle;
 * CPopupTipsContainer reads these rectangles when it paints. The window is created on the first
 * show, owned by m_ownerWindow. HideTip hides it and clears both the shown text and the segments.
 */
#include "ui/CPopupTips.h"

#include "ui/CDrawRender.h"
#include "ui/CPopupTipsContainer.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CWindowSystem.h"

#include <algorithm>
#include <cwchar>

namespace miniskin {

using miniwnd::CWindowSystem;

namespace {

// Appended after each line's text, so every segment gets the same grey and the normal font.
// ValueEnd stops the text value at ",color=", so commas inside the text survive.
constexpr const wchar_t* kDescriptorTail = L",color=#6d6d6d,font=normal_font";
constexpr COLORREF kWhite = 0xFFFFFF;

// "#rrggbb" as a COLORREF (0x00BBGGRR); all zeros, an empty or an unreadable value are white.
COLORREF ParseColour(const std::wstring& value)
{
    const std::wstring digits = value.empty() ? L"ffffff" : (value[0] == L'#' ? value.substr(1) : value);
    // wcstoul stops at the first character that is not a hex digit, and the mask keeps the low 24
    // bits; without a leading '#' the whole value is read as hex.
    const unsigned long rgb = std::wcstoul(digits.c_str(), nullptr, 16) & 0xFFFFFF;
    if (rgb == 0) return kWhite;
    // Red and blue swap places. Example: "#1a2b3c" gives rgb 0x1A2B3C, which is returned as
    // 0x3C2B1A.
    return COLORREF(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// The end of the value that starts at from: the text value runs to the next
// known key, every other value to the next ','.
size_t ValueEnd(const std::wstring& descriptor, const std::wstring& key, size_t from)
{
    // Example: in "color=#6d6d6d,font=x" the colour value ends at the ',' before "font"; with no
    // ',' left, npos loses to size() in the min and the value runs to the end.
    if (key != L"text") return std::min(descriptor.find(L',', from), descriptor.size());
    const size_t colour = descriptor.find(L",color=", from);
    const size_t font = descriptor.find(L",font=", from);
    // For "text=a,b,color=#6d6d6d,font=normal_font" the text value is "a,b", because only the two
    // key patterns end it; a key pattern that is not found gives npos, which loses in the min.
    return std::min({colour, font, descriptor.size()});
}

} // namespace

CPopupTips::CPopupTips(HWND owner) : CFloatWnd(true), m_ownerWindow(owner) {}

CPopupTips::~CPopupTips()
{
    if (m_hwnd) DestroyWindow();
}

CVContainer* CPopupTips::CreateRoot() { return new CPopupTipsContainer(this); }

// Starts from normal_font, so a descriptor without font= still has a font; the colour keeps
// TipSegment's initial value unless color= is given. Unknown keys are read and then ignored.
TipSegment CPopupTips::ParseSegment(const std::wstring& descriptor)
{
    TipSegment segment;
    segment.font = CSkinMgr::GetInstance()->GetFont(L"normal_font");
    size_t pos = 0;
    while (pos < descriptor.size()) {
        const size_t equals = descriptor.find(L'=', pos);
        // Trailing text after the last pair that has no '=' is dropped.
        if (equals == std::wstring::npos) break;
        const std::wstring key = descriptor.substr(pos, equals - pos);
        const size_t end = ValueEnd(descriptor, key, equals + 1);
        const std::wstring value = descriptor.substr(equals + 1, end - equals - 1);
        if (key == L"text")
            segment.text = value;
        else if (key == L"color")
            segment.colour = ParseColour(value);
        else if (key == L"font")
            segment.font = CSkinMgr::GetInstance()->GetFont(value);
        // end is either a separator or size(), so stepping one past it begins the next key just
        // after the ','.
        pos = end + 1;
    }
    return segment;
}

// Each segment ends at and includes its '\n', so EndsLine can see the break; the last piece may
// have no '\n'. Example: "a\nb" gives the segments "a\n" and "b".
void CPopupTips::SetTipText(const std::wstring& text)
{
    m_segments.clear();
    size_t start = 0;
    while (start < text.size()) {
        const size_t feed = text.find(L'\n', start);
        const size_t end = feed == std::wstring::npos ? text.size() : feed + 1;
        std::wstring descriptor = L"text=" + text.substr(start, end - start) + kDescriptorTail;
        // The cut takes the tail first, so a long enough line can lose ",color=" and ",font=";
        // ParseSegment then keeps its default font.
        if (descriptor.size() > kMaxDescriptor - 1) descriptor.resize(kMaxDescriptor - 1);
        m_segments.push_back(ParseSegment(descriptor));
        start = end;
    }
}

// The padding is 96-DPI pixels, scaled like the fonts the lines are measured in.
SIZE CPopupTips::Layout()
{
    // Segments are measured one at a time. A line closes at a segment that ends a line, or at the
    // last segment. Then every segment on that line gets a rectangle, placed side by side and all
    // as tall as the tallest one.
    CDrawRender* renderer = CDrawRender::GdiLayered();
    const POINT padding{ScaleX(m_padding.x), ScaleY(m_padding.y)};
    int y = padding.y;
    int widest = 0;
    size_t lineStart = 0;
    std::vector<SIZE> sizes(m_segments.size());
    for (size_t i = 0; i < m_segments.size(); ++i) {
        TipSegment& segment = m_segments[i];
        renderer->MeasureText(segment.text.c_str(), segment.DrawLength(), segment.font, m_hwnd, &sizes[i]);
        if (!segment.EndsLine() && i + 1 < m_segments.size()) continue;
        // One line: lineStart..i, as high as its highest segment.
        int lineHeight = 0;
        for (size_t k = lineStart; k <= i; ++k) lineHeight = std::max(lineHeight, int(sizes[k].cy));
        int x = padding.x;
        for (size_t k = lineStart; k <= i; ++k) {
            m_segments[k].rect = RECT{x, y, x + sizes[k].cx, y + lineHeight};
            x += sizes[k].cx;
        }
        // widest is the width of the line content, without the left padding.
        widest = std::max(widest, x - padding.x);
        y += lineHeight;
        lineStart = i + 1;
    }
    const int linesHeight = y - padding.y;
    // The height gets a further ScaleY(3) at the bottom. Example at 96 DPI with padding 8,4 and
    // one line of 100x16: the size is 116 by 16+8+3 = 27.
    m_size = SIZE{widest + 2 * padding.x, linesHeight + 2 * padding.y + ScaleY(3)};
    return m_size;
}

bool CPopupTips::EnsureWindow()
{
    if (m_hwnd) return true;
    // Created at 1x1, because ShowAt gives the real size later. If Create fails, ShowTip returns
    // without showing anything.
    return Create(kExStyle, L"GPUISkin", L"PopupTips_miniskin", kStyle, 0, 0, 1, 1, m_ownerWindow);
}

void CPopupTips::ShowTip(const std::wstring& text, const POINT* position)
{
    // Empty text leaves any tip that is already shown as it is.
    if (text.empty() || !EnsureWindow()) return;
    SetTipText(text);
    m_shownText = text;
    const SIZE size = Layout();
    const POINT cursor = CWindowSystem::GetCursorPos();
    // Without a position, the tip is placed kCursorOffset away from the cursor.
    POINT at = position ? *position : POINT{cursor.x + kCursorOffset.x, cursor.y + kCursorOffset.y};
    const RECT work = CWindowSystem::GetWorkArea(cursor);
    // Only the right edge of the work area of the cursor's monitor is checked: a tip that would
    // pass it moves left so that it ends at the point instead of starting there.
    if (at.x + size.cx > work.right) at.x -= size.cx;
    ShowAt(at.x, at.y, size.cx, size.cy);
    Invalidate(nullptr, false);
}

void CPopupTips::HideTip()
{
    // Hide is called only when the window is visible, but the text and segments are cleared in
    // every case.
    if (m_hwnd && CWindowSystem::IsWindowVisible(m_hwnd)) Hide(false);
    m_shownText.clear();
    m_segments.clear();
}

} // namespace miniskin
