#pragma once
// The wizard pages' own kinds of control, made in one place:
//   - a line of text: a static in a skin font and colour (greyed text
//     0x6E6E6E), at (0, 0) of parent and as large as its text;
//   - an action button: flat, filled with the accent colour 0xFB6A50 (0xFC7A55
//     under the mouse), light text 0xFAFAFA, corners of 5, the hand cursor,
//     at (0, 0) of parent.
// The caller places them.

#include "ui/CVButton.h"
#include "ui/CVStatic.h"

#include <string>

namespace miniskin {
class CVContainer;
}

namespace wizard {

miniskin::CVStatic* AddLabel(miniskin::CVContainer* parent, const std::wstring& text, const wchar_t* font,
                             miniskin::COLORREF colour, int id = 0);
// width and height at 96 DPI; the command is also the button's id.
miniskin::CVButton* AddActionButton(miniskin::CVContainer* parent, const std::wstring& text, int command,
                                    const wchar_t* font, int width, int height);

} // namespace wizard
