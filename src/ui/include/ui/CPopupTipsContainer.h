#pragma once
// The root of the tooltip window: the "tips_bkg.png" background as a
// nine-grid, an optional icon, then the tooltip's text segments.

#include "ui/CVContainer.h"

namespace miniskin {

class CPopupTips;
class CVImage;

class CPopupTipsContainer : public CVContainer {
public:
    explicit CPopupTipsContainer(CPopupTips* owner);
    void Draw(HDC dc, const RECT* clip) override;
    int NcHitTest(POINT) override { return HTCLIENT; }

private:
    void EnsureIcon();

    CPopupTips* m_owner;
    CVImage* m_icon = nullptr;
};

} // namespace miniskin
