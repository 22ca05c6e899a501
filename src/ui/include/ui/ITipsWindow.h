#pragma once
// The tooltip of a host window. A host window asks for one when it is
// created: from the factory installed here, else the popup tips window.

#include "ui/UiTypes.h"

#include <functional>
#include <memory>
#include <string>

namespace miniskin {

class CVirSkinWnd;

class ITipsWindow {
public:
    virtual ~ITipsWindow() = default;
    virtual void ShowTip(const std::wstring& text) = 0;
    virtual void HideTip() = 0;

    using Factory = std::function<std::unique_ptr<ITipsWindow>(CVirSkinWnd* owner)>;
    static void SetFactory(Factory factory);
    static std::unique_ptr<ITipsWindow> CreateFor(CVirSkinWnd* owner);
};

} // namespace miniskin
