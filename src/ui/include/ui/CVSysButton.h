#pragma once
// A caption button (close, minimise, maximise, restore): clicking sends
// WM_SYSCOMMAND with its id up the tree, which ends at the host window.

#include "ui/CVImgButton.h"

namespace miniskin {

class CVSysButton : public CVImgButton {
public:
    explicit CVSysButton(int id);
    void OnClick() override;
};

} // namespace miniskin
