/*
 * Passes size changes on to its view, and passes drags to children only when one of them was
 * pressed.
 */
#include "ui/CVScrollViewBody.h"

#include "ui/CVRollScrollView.h"

namespace miniskin {

void CVScrollViewBody::OnSize()
{
    if (m_view) m_view->OnBodySized();
}

bool CVScrollViewBody::OnMouseDrag()
{
    return m_pressedChild ? CVContainer::OnMouseDrag() : false;
}

} // namespace miniskin
