#pragma once
// Scroll-bar messages, codes and the scroll information record, with the
// Windows values and layout (so logs and peers read the same everywhere).

#include "ui/UiTypes.h"

namespace miniskin {

constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_VSCROLL = 0x0115;

// Scroll codes carried in the low word of WM_VSCROLL / WM_HSCROLL's wParam.
constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_ENDSCROLL = 8;

// Which fields of SCROLLINFO a call reads or writes.
constexpr UINT SIF_RANGE = 0x01;
constexpr UINT SIF_PAGE = 0x02;
constexpr UINT SIF_POS = 0x04;
constexpr UINT SIF_DISABLENOSCROLL = 0x08;
constexpr UINT SIF_TRACKPOS = 0x10;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

constexpr WPARAM MAKEWPARAM(int lo, int hi) { return WPARAM(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16)); }

// nPage is -1 until a page size was set.
struct SCROLLINFO {
    UINT cbSize = 28;
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    int nPage = -1;
    int nPos = 0;
    int nTrackPos = 0;
};

// The header of a WM_NOTIFY record.
struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    int code = 0;
};
constexpr int NM_RCLICK = -5;

// Notifications of the scroll views: WM_USER + 3 asks the view to cancel a
// drag scroll; WM_USER + 4 (lParam = the row) is sent when a list row is pressed.
constexpr UINT WM_SCROLL_CANCELDRAG = platform::WM_USER + 3;
constexpr UINT WM_LISTITEM_PRESSED = platform::WM_USER + 4;

} // namespace miniskin
