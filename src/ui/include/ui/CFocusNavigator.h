#pragma once
// Moves the focus from the keyboard: the focusable controls of a tree in
// reading order, the next and previous one, the same control one list row up
// or down, and the scrolling that brings the focused control into view.
//
// Focusable: a tab stop that is shown, enabled and inside shown and enabled
// containers. A container that is itself a tab stop takes the focus as a
// whole; otherwise its focusable controls are taken in its place.
//
// Reading order, container by container: the children are cut into lines
// (a child joins the line of the first child still open when the vertical
// middle of one lies within the other's height), lines top to bottom, each
// line left to right. A container's controls come together at its place, so
// the rows of a scrolled list stay between what is above and below the list
// however far its body reaches.

#include "ui/CVWndBase.h"

#include <vector>

namespace miniskin {

class CVContainer;

class CFocusNavigator {
public:
    static bool IsFocusable(const CVWndBase* control);
    // The focusable controls under root, in reading order.
    static std::vector<CVWndBase*> ReadingOrder(CVContainer* root);
    // The end of root's focus chain; null when no child of root has the focus.
    static CVWndBase* FocusedControl(const CVContainer* root);
    // The focusable control after current (forward) or before it, wrapping
    // round at either end; the first (last) when current is not focusable or
    // not under root; null when root has none.
    static CVWndBase* Next(CVContainer* root, const CVWndBase* current, bool forward);
    // For a control in a list row: the control at the same place in the nearest
    // row step rows away (step -1 above, 1 below) that has one, skipping rows
    // without focusable controls. Null when control is in no row or no row is there.
    static CVWndBase* InAdjacentRow(const CVWndBase* control, int step);
    // Gives control the focus through every container above it.
    static void Focus(CVWndBase* control);
    // Scrolls each scroll view around control by the least distance that
    // shows it whole; in a list the whole row that holds it is shown.
    static void BringIntoView(CVWndBase* control);
};

} // namespace miniskin
