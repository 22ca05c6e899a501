#pragma once
// One row of a popup menu: a command (id, caption with an accelerator mark,
// optional icon) or a separator. Its container draws it and keeps which row
// is hot; the row reports a click to the container as WM_COMMAND (id).

#include "ui/CVWndBase.h"

namespace miniskin {

class CSkinImage;

class CVMenuItem : public CVWndBase {
public:
    CVMenuItem(UINT id, const std::wstring& text, bool separator);

    UINT ItemId() const { return m_itemId; }
    bool IsSeparator() const { return m_separator; }
    bool IsHot() const { return m_hot; }
    void SetHot(bool hot);
    CSkinImage* Icon() const { return m_icon; }
    void SetIcon(CSkinImage* icon) { m_icon = icon; }
    // The caption as shown: "&" marks vanish ("&&" stays one "&").
    std::wstring DisplayText() const;

    void OnMouseEnter() override;
    bool OnLButtonDown() override;
    void OnLButtonUp() override;
    int NcHitTest(POINT point) override;
    void Draw(HDC dc, const RECT* clip) override;

private:
    UINT m_itemId;
    bool m_separator;
    bool m_hot = false;
    bool m_pressed = false;
    CSkinImage* m_icon = nullptr;
};

} // namespace miniskin
