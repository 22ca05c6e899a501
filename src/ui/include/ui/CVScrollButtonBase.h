#pragma once
// The thumb of a scroll bar: a button that, while it is dragged, reports to
// its bar where along the track it should be. The point under the mouse at
// the press stays under the mouse, so the thumb does not jump when grabbed.

#include "ui/CVButtonBase.h"

namespace miniskin {

class CVScrollBarBase;

class CVScrollButtonBase : public CVButtonBase {
public:
    CVScrollButtonBase();

    bool OnLButtonDown() override;
    bool OnMouseDrag() override;
    void OnLButtonUp() override;

protected:
    CVScrollBarBase* Bar() const;
    // Mouse position along the bar's axis, relative to the bar's start.
    int MouseAlongBar() const;

private:
    int m_grab = 0;
};

} // namespace miniskin
