#pragma once
// A picture-only button: one cell of a state strip at its natural size.
// Clicking sends WM_COMMAND (id, userData) up the tree.

#include "ui/CVButtonBase.h"

namespace miniskin {

class CSkinImage;

class CVImgButton : public CVButtonBase {
public:
    explicit CVImgButton(int id = 0);
    // Loads a strip of 1..5 state columns; false (old image kept) otherwise.
    bool SetImage(const std::wstring& name, int states);
    CSkinImage* Image() const { return m_image; }
    void SetImageAlpha(BYTE alpha) { m_imageAlpha = alpha; }
    void SetCursor(HCURSOR cursor) { m_cursor = cursor; }

    void Draw(HDC dc, const RECT* clip) override;
    void OnClick() override;
    HCURSOR GetCursor() override { return m_cursor; }

protected:
    CSkinImage* m_image = nullptr;
    BYTE m_imageAlpha = 255;
    HCURSOR m_cursor = 0;
};

} // namespace miniskin
