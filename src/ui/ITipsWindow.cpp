#include "ui/ITipsWindow.h"

#include "ui/CPopupTips.h"

namespace miniskin {
namespace {

ITipsWindow::Factory& CurrentFactory()
{
    static ITipsWindow::Factory factory;
    return factory;
}

} // namespace

void ITipsWindow::SetFactory(Factory factory) { CurrentFactory() = std::move(factory); }

// Without a factory of its own a host window gets the popup tips window;
// floating windows (tooltips and menus themselves) get none.
std::unique_ptr<ITipsWindow> ITipsWindow::CreateFor(CVirSkinWnd* owner)
{
    if (CurrentFactory()) return CurrentFactory()(owner);
    if (!owner || dynamic_cast<CFloatWnd*>(owner)) return nullptr;
    return std::make_unique<CPopupTips>(owner->GetHwnd());
}

} // namespace miniskin
