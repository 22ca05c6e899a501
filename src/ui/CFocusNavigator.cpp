/*
 * Works out keyboard focus order over a tree of skin containers. Collect gathers every visible,
 * enabled tab-stop control, descending only into containers that are not tab stops themselves.
 * Children are arranged in reading order: they are grouped into lines by vertical overlap, and
 * each line runs left to right. Next walks that order with wrap-around, and InAdjacentRow moves
 * between list rows while keeping the column. FocusedControl follows the FocusChild chain to its
 * end. BringIntoView makes each enclosing scroll view show the control, or its whole list row.
 */
#include "ui/CFocusNavigator.h"

#include "ui/CVContainer.h"
#include "ui/CVListItem.h"
#include "ui/CVListView.h"
#include "ui/CVRollScrollView.h"

#include <algorithm>

namespace miniskin {

namespace {

// A child of a container with the focusable controls it stands for.
struct Placed {
    RECT rect;
    std::vector<CVWndBase*> controls;
};

// Halves the difference instead of the sum, so top + bottom is never formed. Example: top 10,
// bottom 31 gives 20.
int Middle(int top, int bottom) { return top + (bottom - top) / 2; }

// Two rectangles share a line when either one's middle lies in the other's half-open vertical
// span. Example: a spans 0..20 with middle 10, b spans 8..40; 10 is in [8, 40), so they share a
// line.
bool OnOneLine(const RECT& a, const RECT& b)
{
    const int aMiddle = Middle(a.top, a.bottom), bMiddle = Middle(b.top, b.bottom);
    return (aMiddle >= b.top && aMiddle < b.bottom) || (bMiddle >= a.top && bMiddle < a.bottom);
}

void Collect(CVContainer* container, std::vector<CVWndBase*>& out);

std::vector<CVWndBase*> ControlsOf(CVWndBase* child)
{
    std::vector<CVWndBase*> controls;
    // A hidden or disabled child drops out along with all its descendants. A tab-stop child stands
    // for itself alone, even when it is a container.
    if (!child->IsVisible() || !child->IsEnabled()) return controls;
    if (child->HasFlag(VF_TABSTOP))
        controls.push_back(child);
    else if (child->IsContainer())
        Collect(static_cast<CVContainer*>(child), controls);
    return controls;
}

void Collect(CVContainer* container, std::vector<CVWndBase*>& out)
{
    // A list places its rows lazily: their rectangles are made exact first.
    if (auto* list = dynamic_cast<CVListView*>(container)) list->Items();
    std::vector<Placed> placed;
    for (CVWndBase* child : container->Children()) {
        std::vector<CVWndBase*> controls = ControlsOf(child);
        if (!controls.empty()) placed.push_back(Placed{child->Rect(), std::move(controls)});
    }
    // Orders children by top, then by left, so that each line starts at its topmost child.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.left < b.rect.left;
    });
    // Each line runs from `first` for as long as a child shares a line with the line's first
    // child, not with the previous child. Example with height 20: tops 0, 5 and 30 have middles
    // 10, 15 and 40; 15 falls in [0, 20) but 40 does not, so this forms two lines.
    for (size_t first = 0; first < placed.size();) {
        size_t end = first + 1;
        while (end < placed.size() && OnOneLine(placed[first].rect, placed[end].rect)) ++end;
        std::stable_sort(placed.begin() + ptrdiff_t(first), placed.begin() + ptrdiff_t(end),
                         [](const Placed& a, const Placed& b) { return a.rect.left < b.rect.left; });
        for (size_t i = first; i < end; ++i) out.insert(out.end(), placed[i].controls.begin(), placed[i].controls.end());
        first = end;
    }
}

// Returns the nearest enclosing list row, or null when there is none.
CVListItem* RowOf(const CVWndBase* control)
{
    for (CVContainer* up = control ? control->Parent() : nullptr; up; up = up->Parent())
        if (auto* row = dynamic_cast<CVListItem*>(up)) return row;
    return nullptr;
}

} // namespace

bool CFocusNavigator::IsFocusable(const CVWndBase* control)
{
    // Passes only when the control and every one of its ancestors is visible and enabled, on top
    // of the tab-stop flag and effective visibility.
    if (!control || !control->HasFlag(VF_TABSTOP) || !control->IsEffectivelyVisible()) return false;
    for (const CVWndBase* c = control; c; c = c->Parent())
        if (!c->IsVisible() || !c->IsEnabled()) return false;
    return true;
}

std::vector<CVWndBase*> CFocusNavigator::ReadingOrder(CVContainer* root)
{
    std::vector<CVWndBase*> order;
    if (root) Collect(root, order);
    return order;
}

CVWndBase* CFocusNavigator::FocusedControl(const CVContainer* root)
{
    // Descends through containers until it reaches one without a focus child, or a non-container.
    if (!root || !root->FocusChild()) return nullptr;
    CVWndBase* control = root->FocusChild();
    while (control->IsContainer() && static_cast<CVContainer*>(control)->FocusChild())
        control = static_cast<CVContainer*>(control)->FocusChild();
    return control;
}

CVWndBase* CFocusNavigator::Next(CVContainer* root, const CVWndBase* current, bool forward)
{
    const std::vector<CVWndBase*> order = ReadingOrder(root);
    if (order.empty()) return nullptr;
    const auto found = std::find(order.begin(), order.end(), current);
    // A current control that is not in the order, including null, starts at the first control
    // going forward or at the last going back.
    if (found == order.end()) return forward ? order.front() : order.back();
    const size_t at = size_t(found - order.begin());
    const size_t count = order.size();
    // Wraps at both ends: with count 3, position 2 forward gives 0, and position 0 back gives (0 +
    // 3 - 1) % 3 = 2.
    return order[forward ? (at + 1) % count : (at + count - 1) % count];
}

CVWndBase* CFocusNavigator::InAdjacentRow(const CVWndBase* control, int step)
{
    CVListItem* row = RowOf(control);
    CVListView* list = row ? row->ListView() : nullptr;
    if (!list || step == 0) return nullptr;
    const std::vector<CVWndBase*> inRow = ReadingOrder(row);
    const auto place = std::find(inRow.begin(), inRow.end(), control);
    // The column is the control's position in its row's reading order, or 0 when it is not there.
    const size_t column = place == inRow.end() ? 0 : size_t(place - inRow.begin());
    // Items() also makes the row rectangles exact, as it does in Collect.
    const std::vector<CVListItem*>& rows = list->Items();
    const auto at = std::find(rows.begin(), rows.end(), row);
    if (at == rows.end()) return nullptr;
    // Steps away by `step` and stops at the list's ends without wrapping. Hidden or disabled rows,
    // and rows without focusable controls, are skipped. The column clamps to a shorter row: column
    // 3 in a row of 2 controls gives index 1.
    for (ptrdiff_t i = (at - rows.begin()) + step; i >= 0 && i < ptrdiff_t(rows.size()); i += step) {
        CVListItem* candidate = rows[size_t(i)];
        if (!candidate->IsVisible() || !candidate->IsEnabled()) continue;
        const std::vector<CVWndBase*> there = ReadingOrder(candidate);
        if (!there.empty()) return there[std::min(column, there.size() - 1)];
    }
    return nullptr;
}

void CFocusNavigator::Focus(CVWndBase* control)
{
    if (control) control->FocusSelf();
}

void CFocusNavigator::BringIntoView(CVWndBase* control)
{
    if (!control) return;
    // Passing a row that belongs to a list replaces the target with that row, so the scroll views
    // further out show the whole row. Scroll views scroll from the innermost outward.
    const CVWndBase* shown = control;
    for (CVContainer* up = control->Parent(); up; up = up->Parent()) {
        if (auto* row = dynamic_cast<CVListItem*>(up)) {
            if (row->ListView()) shown = row;
        } else if (auto* view = dynamic_cast<CVRollScrollView*>(up)) {
            // A list lays out its rows before it scrolls, so the target rectangle is exact.
            if (auto* list = dynamic_cast<CVListView*>(view)) list->Items();
            view->ScrollIntoView(shown->Rect());
        }
    }
}

} // namespace miniskin
