#pragma once
// The tooltip window a host window owns: a floating, non-activating, topmost
// window that shows text at the cursor + (10, 20), or to the left of the
// cursor when it would pass the right edge of the work area. Any press
// elsewhere hides it (CFloatWnd).
//
// The text is cut into segments after each line feed; each piece goes through
// a descriptor "text=...,color=#rrggbb,font=<skin font>" so that one tooltip
// can mix colours and fonts.

#include "ui/CFloatWnd.h"
#include "ui/ITipsWindow.h"
#include "ui/TipSegment.h"

#include <vector>

namespace miniskin {

class CPopupTips : public CFloatWnd, public ITipsWindow {
public:
    static constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    static constexpr DWORD kStyle = WS_POPUP | WS_CLIPSIBLINGS;
    static constexpr size_t kMaxDescriptor = 1024;
    // Where the tooltip opens relative to the cursor.
    static constexpr POINT kCursorOffset{10, 20};

    explicit CPopupTips(HWND owner = nullptr);
    ~CPopupTips() override;

    CVContainer* CreateRoot() override;

    // ITipsWindow: at the cursor.
    void ShowTip(const std::wstring& text) override { ShowTip(text, nullptr); }
    void HideTip() override;
    // position: screen point, or null for the cursor + (10, 20). Nothing for an empty text.
    void ShowTip(const std::wstring& text, const POINT* position);

    // Replaces the segments with those of text (grey, "normal_font").
    void SetTipText(const std::wstring& text);
    // Parses "key=value" pairs separated by ','. The text value runs up to the
    // next ",color=" or ",font=", so a text may itself hold ',' and '='.
    static TipSegment ParseSegment(const std::wstring& descriptor);
    // Places the segments line by line and returns the window size.
    SIZE Layout();
    void SetIconName(const std::wstring& name) { m_iconName = name; }

    const std::vector<TipSegment>& Segments() const { return m_segments; }
    const std::wstring& IconName() const { return m_iconName; }
    const std::wstring& ShownText() const { return m_shownText; }
    SIZE TipSize() const { return m_size; }

private:
    bool EnsureWindow();

    HWND m_ownerWindow;
    std::vector<TipSegment> m_segments;
    std::wstring m_shownText;
    std::wstring m_iconName;
    POINT m_padding{5, 5};
    SIZE m_size{};
};

} // namespace miniskin
