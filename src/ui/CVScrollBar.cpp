/*
 * Supplies this bar's thumb: a CVScrollButton painted in colours, or an image CVScrollButton drawn
 * along the bar's orientation.
 */
#include "ui/CVScrollBar.h"

#include "ui/CVScrollButton.h"

namespace miniskin {

CVScrollButtonBase* CVScrollBar::CreateThumb(COLORREF colour, COLORREF activeColour)
{
    return new CVScrollButton(colour, activeColour);
}

CVScrollButtonBase* CVScrollBar::CreateImageThumb(const std::wstring& image, const std::wstring& grip)
{
    return new CVScrollButton(image, grip, Vertical());
}

} // namespace miniskin
