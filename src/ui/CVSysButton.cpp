/*
 * A caption image button whose click sends WM_SYSCOMMAND, with its id, up the notice chain.
 */
#include "ui/CVSysButton.h"

namespace miniskin {

CVSysButton::CVSysButton(int id) : CVImgButton(id) {}

void CVSysButton::OnClick() { SendNotify(WM_SYSCOMMAND, WPARAM(m_id), 0); }

} // namespace miniskin
