#pragma once
// The gallery's long list: 1,000 rows, each with a label, a bar and a mark
// that shows while hovered, in a list view with a vertical scroll bar. A click
// on a row sends WM_COMMAND with the row's id (shown in the status line).

namespace miniskin {
class CVContainer;
class CVListView;
}

namespace svgallery {

constexpr int kLongListId = 9100;
constexpr int kFirstRowId = 10000;
constexpr int kLongListRows = 1000;

// x, y, width, height at 96 DPI, relative to parent.
miniskin::CVListView* AddLongList(miniskin::CVContainer* parent, int x, int y, int width, int height,
                                  int rows = kLongListRows);

} // namespace svgallery
