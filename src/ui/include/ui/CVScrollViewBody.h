#pragma once
// The scrolled content of a CVRollScrollView. A change of its size re-clamps
// the view's offsets and refreshes the bars. A press on the body's own
// background does not start a background drag (the view scrolls instead).

#include "ui/CVContainer.h"

namespace miniskin {

class CVRollScrollView;

class CVScrollViewBody : public CVContainer {
public:
    explicit CVScrollViewBody(CVRollScrollView* view) : m_view(view) {}

    void OnSize() override;
    bool OnMouseDrag() override;

    CVRollScrollView* View() const { return m_view; }

private:
    CVRollScrollView* m_view;
};

} // namespace miniskin
