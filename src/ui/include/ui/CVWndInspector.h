#pragma once
// The inspection byte stream of a host window's control tree (little-endian):
//   u16 4, u16 mode, u32 host window handle, then control records.
//   A record: u32 object identity, u32 id, u32 type, u32 flags, 4 x i32 rect,
//   u32 count of UTF-16 units + the units, then the control's WriteInfo bytes;
//   in mode 1 a container's record is followed by u32 child count and the
//   children's records in creation order.
// Mode 1 is the whole tree from the root, mode 2 the control under the cursor
// (header only when there is none).

#include "ui/CMemFile.h"
#include "ui/CVWndBase.h"

#include <optional>

namespace miniskin {

class CVContainer;

class CVWndInspector {
public:
    // Only the low byte of mode counts. Nothing for a missing root or a mode
    // other than 1 and 2.
    static std::optional<minilib::CMemFile> Build(WPARAM mode, HWND host, CVContainer* root, POINT cursorClient);

private:
    static void WriteRecord(minilib::CMemFile& stream, CVWndBase* control, bool recursive);
};

} // namespace miniskin
