/*
 * Provides the value types, colour and word-packing helpers and Windows-numbered constants that
 * the UI code compiles against, and pulls the platform integer types into the miniskin namespace.
 * The rectangle helpers share one rule: right and bottom are exclusive, and a rectangle with no
 * positive width or height is empty. IntersectRect and UnionRect both rely on that emptiness test.
 * Colours are plain 32-bit words read byte by byte, so the same value can carry an alpha byte or
 * leave it zero. The constants are independent values or bit flags, meant to be compared or OR'ed
 * together rather than computed.
 */
#pragma once
// Geometry, colour and message constants the UI framework is written against.
// They keep their Windows values so that logs, notifications and the
// inspection stream read the same on every platform.

#include "platform/WinTypes.h"

#include <algorithm>
#include <cstdint>

// Only forward-declared, so this header can name pointers to the Cairo and Pango types without
// including either library.
struct _cairo;
struct _PangoFontDescription;

namespace miniskin {

using platform::BOOL;
using platform::BYTE;
using platform::DWORD;
using platform::HWND;
using platform::LPARAM;
using platform::LRESULT;
using platform::UINT;
using platform::UINT_PTR;
using platform::WORD;
using platform::WPARAM;

// Control colours are 0x00BBGGRR; renderer colours carry alpha in the top byte.
using COLORREF = DWORD;
// Each channel is one byte of the word: for 0x00336699, R is 0x99, G is 0x66 and B is 0x33.
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }
constexpr BYTE GetAValue(COLORREF c) { return BYTE((c >> 24) & 0xFF); }
// The top byte is left zero. For example, RGB(0x99, 0x66, 0x33) gives 0x00336699, which carries no
// alpha.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }
// Any top byte already in rgb is dropped before the new alpha is placed. For example, ARGB(0x80,
// 0xFF336699) gives 0x80336699.
constexpr COLORREF ARGB(BYTE a, COLORREF rgb) { return (rgb & 0xFFFFFF) | (COLORREF(a) << 24); }

// The drawing target: a Cairo context on the window's ARGB32 premultiplied surface.
using HDC = _cairo*;

// The defaulted comparison compares the members one by one.
struct POINT {
    int x = 0;
    int y = 0;
    bool operator==(const POINT&) const = default;
};

struct SIZE {
    int cx = 0;
    int cy = 0;
    bool operator==(const SIZE&) const = default;
};

// Width and Height are plain differences, so an inverted rectangle gives negative values; nothing
// here clamps them.
struct RECT {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const RECT&) const = default;
};

// A zero or negative extent on either axis counts as empty. For example, {5, 5, 5, 10} is empty
// because it has no width.
inline bool IsRectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// Right and bottom edges are outside, as with PtInRect.
inline bool PtInRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
// Moves all four edges by the same amount, so the width and height are kept.
inline void OffsetRect(RECT& r, int dx, int dy) { r.left += dx; r.right += dx; r.top += dy; r.bottom += dy; }
// Moves each edge outward, so the width grows by 2 * dx. A negative dx or dy shrinks the rectangle
// and can leave it empty.
inline void InflateRect(RECT& r, int dx, int dy) { r.left -= dx; r.right += dx; r.top -= dy; r.bottom += dy; }
// False (and an empty result) when the rectangles do not overlap.
inline bool IntersectRect(RECT& out, const RECT& a, const RECT& b)
{
    // The overlap is the larger of the lefts and tops and the smaller of the rights and bottoms.
    // For example, {0,0,10,10} and {5,5,20,20} give {5,5,10,10}.
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (IsRectEmpty(r)) {
        // Callers get an all-zero rectangle rather than the inverted coordinates computed above.
        out = RECT{};
        return false;
    }
    out = r;
    return true;
}
// An empty rectangle does not widen the union.
inline RECT UnionRect(const RECT& a, const RECT& b)
{
    if (IsRectEmpty(a)) return b;
    if (IsRectEmpty(b)) return a;
    // The bounding box of both rectangles; any gap between them is included.
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// n * num / den rounded half away from zero; -1 when den is 0.
inline int MulDiv(int n, int num, int den)
{
    if (den == 0) return -1;
    // The product is formed in 64 bits, so n * num cannot overflow int before the division.
    int64_t p = int64_t(n) * num;
    int64_t half = (den < 0 ? -den : den) / 2;
    // C++ division truncates toward zero, so half of |den| is moved away from zero first.
    // MulDiv(5, 3, 2): p = 15, half = 1, giving 16 / 2 = 8. MulDiv(-5, 3, 2): the signs differ,
    // giving (-15 - 1) / 2 = -8. MulDiv(2, 1, 3): (2 + 1) / 3 = 1.
    int64_t q = ((p < 0) != (den < 0)) ? (p - half) / den : (p + half) / den;
    return int(q);
}

constexpr WORD LOWORD(uintptr_t v) { return WORD(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return WORD((v >> 16) & 0xFFFF); }
// Each half is cut to 16 bits. For example, MAKELPARAM(-1, 2) gives 0x0002FFFF.
constexpr LPARAM MAKELPARAM(int lo, int hi) { return LPARAM(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16)); }
// The int16_t cast sign-extends, so a point left of or above the window decodes as negative: a low
// word of 0xFFFF gives -1 here, where LOWORD gives 65535.
constexpr int GET_X_LPARAM(LPARAM l) { return int(int16_t(l & 0xFFFF)); }
constexpr int GET_Y_LPARAM(LPARAM l) { return int(int16_t((l >> 16) & 0xFFFF)); }

// Window messages beyond those of the event loop.
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_IME_COMPOSITION = 0x010F;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_IME_NOTIFY = 0x0282;
constexpr UINT WM_MOUSELEAVE = 0x02A3;

constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
// The wheel delta of one notch; wheel messages report multiples or fractions of it.
constexpr int WHEEL_DELTA = 120;
// Mouse key-state bits; several can be set at once in one wParam.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;

constexpr LRESULT MA_ACTIVATE = 1;
constexpr LRESULT MA_NOACTIVATE = 3;

constexpr WPARAM IDOK = 1;
constexpr WPARAM IDCANCEL = 2;

constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;

// The two error codes are negative, so hit-test results are handled as signed int.
constexpr int HTERROR = -2;
constexpr int HTTRANSPARENT = -1;
constexpr int HTNOWHERE = 0;
constexpr int HTCLIENT = 1;
constexpr int HTCAPTION = 2;
constexpr int HTLEFT = 10;
constexpr int HTRIGHT = 11;
constexpr int HTTOP = 12;
constexpr int HTTOPLEFT = 13;
constexpr int HTTOPRIGHT = 14;
constexpr int HTBOTTOM = 15;
constexpr int HTBOTTOMLEFT = 16;
constexpr int HTBOTTOMRIGHT = 17;

// A notification code, compared against the high word of a WM_COMMAND wParam.
constexpr WPARAM EN_CHANGE = 0x0300;

// Window styles the framework reads.
constexpr DWORD WS_POPUP = 0x80000000;
// Style bits are independent and are combined with |. The WS_EX_ values belong to the separate
// extended-style word.
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_LAYERED = 0x00080000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// Text format flags of the renderers.
constexpr UINT DT_LEFT = 0x0000;
// DT_LEFT is zero, so left alignment means neither DT_CENTER nor DT_RIGHT is set. It cannot be
// tested with a mask.
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
// With DT_CALCRECT a renderer measures the text instead of drawing it.
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
constexpr UINT DT_WORD_ELLIPSIS = 0x40000;

// Virtual keys delivered with WM_KEYDOWN / WM_KEYUP.
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F1 = 0x70;

// Cursors are identified by their Windows resource numbers; 0 means "none".
using HCURSOR = int;
// Cursor identifiers are compared as plain ints; any value other than 0 names a cursor.
constexpr HCURSOR IDC_ARROW = 32512;
constexpr HCURSOR IDC_IBEAM = 32513;
constexpr HCURSOR IDC_WAIT = 32514;
constexpr HCURSOR IDC_SIZENWSE = 32642;
constexpr HCURSOR IDC_SIZENESW = 32643;
constexpr HCURSOR IDC_SIZEWE = 32644;
constexpr HCURSOR IDC_SIZENS = 32645;
constexpr HCURSOR IDC_HAND = 32649;

// The payload of WM_COPYDATA.
struct COPYDATASTRUCT {
    // The record points at the payload, and cbData gives its length in bytes. It does not hold the
    // data itself.
    uintptr_t dwData = 0;
    DWORD cbData = 0;
    const void* lpData = nullptr;
};

} // namespace miniskin
