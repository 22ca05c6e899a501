#include "ui/ITipsWindow.h"

namespace miniskin {
namespace {

ITipsWindow::Factory& CurrentFactory()
{
    static ITipsWindow::Factory factory;
    return factory;
}

} // namespace

void ITipsWindow::SetFactory(Factory factory) { CurrentFactory() = std::move(factory); }

std::unique_ptr<ITipsWindow> ITipsWindow::CreateFor(CVirSkinWnd* owner)
{
    return CurrentFactory() ? CurrentFactory()(owner) : nullptr;
}

} // namespace miniskin
