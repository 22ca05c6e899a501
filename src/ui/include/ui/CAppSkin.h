#pragma once
// The application's skin set-up: skin folder, every named font, the static,
// check, edit, window and menu styles. Sizes marked as scaled use ScaleX/ScaleY.

#include <string>

namespace miniskin {

class CAppSkin {
public:
    // Points the skin manager at dir and registers the fonts and styles.
    static void Setup(const std::wstring& dir);
};

} // namespace miniskin
