#pragma once
// The gallery's band of standard controls: flat buttons (one with a tooltip,
// one disabled, one with an icon), a group of radio boxes, a static that shows
// its full text as a tooltip when cut, two progress bars with a button that
// advances them, and one button per message box kind. A message box opens
// once the click that asked for it is over; its result is written into the
// result label (id kMessageResultId) as "消息框 <kind>: <result>".

#include "ui/CVContainer.h"

namespace miniskin {
class CVProgressBar;
class CVStatic;
}

namespace svgallery {

class CGalleryControls : public miniskin::CVContainer {
public:
    static constexpr int kTitleId = 4000;
    static constexpr int kFlatId = 4001;
    static constexpr int kAccentId = 4002;
    static constexpr int kTipButtonId = 4003;
    static constexpr int kDisabledId = 4004;
    static constexpr int kIconButtonId = 4005;
    static constexpr int kFirstRadioId = 4011;
    static constexpr int kRadioCount = 3;
    static constexpr int kLongTextId = 4019;
    static constexpr int kTextBarId = 4021;
    static constexpr int kPlainBarId = 4022;
    static constexpr int kStepId = 4023;
    static constexpr int kFirstMessageBoxId = 4031;   // kinds 0, 1, 3 in this order
    static constexpr int kMessageResultId = 4039;
    // Height of the band at 96 DPI.
    static constexpr int kHeight = 200;

    CGalleryControls();
    void OnCreate() override;
    miniskin::LRESULT SendNotify(miniskin::UINT msg, miniskin::WPARAM wParam, miniskin::LPARAM lParam) override;
    void OnTimer(miniskin::UINT_PTR timerId, miniskin::DWORD time) override;

    static const wchar_t* MessageText(int kind);

private:
    void AddFlatButtons(int y);
    void AddRadioBoxes(int y);
    void AddProgressBars(int y);
    void AddMessageBoxButtons(int y);
    void CheckOnly(int radioId);
    void Step();
    void RunMessageBox();

    miniskin::CVProgressBar* m_textBar = nullptr;
    miniskin::CVProgressBar* m_plainBar = nullptr;
    miniskin::CVStatic* m_result = nullptr;
    miniskin::UINT_PTR m_boxTimer = 0;
    int m_pendingKind = -1;
};

} // namespace svgallery
