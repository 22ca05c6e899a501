/*
 * Serialises controls into a memory stream for inspection. Mode 1, taken from the low byte of the
 * request, dumps the whole tree from the root. Mode 2 dumps only the control under the cursor,
 * disabled or not, without its children. Any other mode, or a null root, gives no stream.
 */
#include "ui/CVWndInspector.h"

#include "ui/CVContainer.h"

namespace miniskin {

std::optional<minilib::CMemFile> CVWndInspector::Build(WPARAM mode, HWND host, CVContainer* root, POINT cursorClient)
{
    const int lowMode = int(mode & 0xFF);
    if (!root || (lowMode != 1 && lowMode != 2)) return std::nullopt;
    minilib::CMemFile stream;
    stream.WriteUInt16(4);
    stream.WriteUInt16(uint16_t(lowMode));
    // The host window handle is cut to 32 bits when written, and so are the control pointers
    // below.
    stream.WriteUInt32(uint32_t(reinterpret_cast<uintptr_t>(host)));
    if (lowMode == 1) {
        WriteRecord(stream, root, true);
    } else if (CVWndBase* hit = root->HitTest(cursorClient, true)) {
        WriteRecord(stream, hit, false);
    }
    return stream;
}

void CVWndInspector::WriteRecord(minilib::CMemFile& stream, CVWndBase* control, bool recursive)
{
    stream.WriteUInt32(uint32_t(reinterpret_cast<uintptr_t>(control)));
    stream.WriteInt32(control->Id());
    stream.WriteInt32(control->Type());
    stream.WriteUInt32(control->Flags());
    const RECT& r = control->Rect();
    stream.WriteInt32(r.left);
    stream.WriteInt32(r.top);
    stream.WriteInt32(r.right);
    stream.WriteInt32(r.bottom);
    stream.WriteWideText(control->InspectText());
    control->WriteInfo(stream);
    // A child count and the child records follow only for containers, and only in a recursive
    // dump.
    if (!recursive || !control->IsContainer()) return;
    const auto& children = static_cast<CVContainer*>(control)->Children();
    stream.WriteUInt32(uint32_t(children.size()));
    for (CVWndBase* child : children) WriteRecord(stream, child, true);
}

} // namespace miniskin
