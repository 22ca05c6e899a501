#pragma once
// The framework's scroll bar: thumbs are CVScrollButtons.

#include "ui/CVScrollBarBase.h"

namespace miniskin {

class CVScrollBar : public CVScrollBarBase {
public:
    CVScrollBar(int orientation, int thumbLength) : CVScrollBarBase(orientation, thumbLength) {}

    CVScrollButtonBase* CreateThumb(COLORREF colour, COLORREF activeColour) override;
    CVScrollButtonBase* CreateImageThumb(const std::wstring& image, const std::wstring& grip) override;
};

} // namespace miniskin
