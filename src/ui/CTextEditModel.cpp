/*
 * Keeps an editable text buffer with a selection (anchor and caret), a length limit, an undo
 * history, and an input-method composition region. Undoable changes go through Replace, which
 * records an Edit, merges runs of typing, backspace or delete into one step, and clips inserted
 * text to the limit. m_undoCount divides the history: entries below it can be undone and entries
 * from it onward can be redone, and a new edit drops the redo part. Undo, Redo and the composition
 * write the text through Apply directly, without recording an edit. Each visible change ends with
 * Changed.
 */
#include "ui/CTextEditModel.h"

namespace miniskin {

std::wstring CTextEditModel::SelectedText() const { return m_text.substr(SelStart(), SelEnd() - SelStart()); }

// Truncating goes through SetText, so it also clears the history and puts the caret at the end. If
// the text already fits, nothing else changes and Changed is not called.
void CTextEditModel::SetMaxLength(size_t maxLength)
{
    m_maxLength = maxLength;
    if (m_text.size() > m_maxLength) SetText(m_text.substr(0, m_maxLength));
}

// With a limit of 5, "abcdefg" becomes "abcde" with the caret at 5. The undo and redo history is
// wiped, and any composition is dropped without being kept.
void CTextEditModel::SetText(const std::wstring& text)
{
    m_compositionActive = false;
    m_compositionLength = 0;
    m_text = text.substr(0, m_maxLength);
    m_anchor = m_caret = m_text.size();
    m_edits.clear();
    m_undoCount = 0;
    m_mergeOpen = false;
    Changed();
}

// Any caret move closes merging, so the next keystroke starts a new undo step. The early return
// skips Changed when the caret is already at pos and either the selection is being extended or
// there is no selection to collapse.
void CTextEditModel::MoveCaret(size_t pos, bool extend)
{
    pos = std::min(pos, m_text.size());
    m_mergeOpen = false;
    if (m_caret == pos && (extend || m_anchor == pos)) return;
    m_caret = pos;
    if (!extend) m_anchor = pos;
    Changed();
}

// Both ends are clamped to the text length. As with MoveCaret, merging is closed even when nothing
// moves.
void CTextEditModel::Select(size_t anchor, size_t caret)
{
    m_mergeOpen = false;
    anchor = std::min(anchor, m_text.size());
    caret = std::min(caret, m_text.size());
    if (anchor == m_anchor && caret == m_caret) return;
    m_anchor = anchor;
    m_caret = caret;
    Changed();
}

void CTextEditModel::SelectAll() { Select(0, m_text.size()); }

// Typing edits merge, so a typed word undoes in one step.
bool CTextEditModel::InsertText(const std::wstring& text)
{
    ClearComposition();
    return Replace(SelStart(), SelEnd(), text, EditKind::Typing);
}

// A paste is recorded as Other, so it never merges with a neighbouring edit and it closes merging
// for the next one.
bool CTextEditModel::Paste(const std::wstring& text)
{
    ClearComposition();
    return Replace(SelStart(), SelEnd(), text, EditKind::Other);
}

bool CTextEditModel::DeleteSelection()
{
    ClearComposition();
    // Without a selection this returns false and changes nothing.
    return HasSelection() && Replace(SelStart(), SelEnd(), std::wstring(), EditKind::Other);
}

// wordBoundary is the position to delete back to. With the caret at 7 and a boundary of 3, [3,7)
// is removed. A boundary at or past the caret removes one character, [6,7).
bool CTextEditModel::DeleteBackward(size_t wordBoundary)
{
    ClearComposition();
    if (HasSelection()) return DeleteSelection();
    if (m_caret == 0) return false;
    const size_t start = wordBoundary < m_caret ? wordBoundary : m_caret - 1;
    return Replace(start, m_caret, std::wstring(), EditKind::Backspace);
}

// A boundary past the caret deletes up to it, capped at the text end. npos, or a boundary at or
// before the caret, deletes one character.
bool CTextEditModel::DeleteForward(size_t wordBoundary)
{
    ClearComposition();
    if (HasSelection()) return DeleteSelection();
    if (m_caret >= m_text.size()) return false;
    const size_t end = wordBoundary != npos && wordBoundary > m_caret ? std::min(wordBoundary, m_text.size()) : m_caret + 1;
    return Replace(m_caret, end, std::wstring(), EditKind::Delete);
}

// The range is clamped to the text. room is the limit minus the length left after removal: with a
// limit of 10, 8 characters, and 2 of them replaced, room is 4, so "abcdef" is stored as "abcd".
// The inner min keeps room at 0 rather than wrapping when the text is already over the limit. An
// empty insert into an empty range is not an edit.
bool CTextEditModel::Replace(size_t start, size_t end, std::wstring text, EditKind kind)
{
    start = std::min(start, m_text.size());
    end = std::clamp(end, start, m_text.size());
    const size_t room = m_maxLength - std::min(m_maxLength, m_text.size() - (end - start));
    if (text.size() > room) text.resize(room);
    if (text.empty() && start == end) return false;

    // The record keeps the removed text and the selection before and after, so Undo and Redo can
    // restore the exact state.
    Edit edit;
    edit.pos = start;
    edit.removed = m_text.substr(start, end - start);
    edit.inserted = std::move(text);
    edit.anchorBefore = m_anchor;
    edit.caretBefore = m_caret;
    edit.anchorAfter = edit.caretAfter = start + edit.inserted.size();
    edit.kind = kind;
    Apply(start, end - start, edit.inserted);
    m_anchor = edit.anchorAfter;
    m_caret = edit.caretAfter;
    // An unmerged edit drops the redo entries at and after m_undoCount before it is appended.
    if (!TryMerge(edit)) {
        m_edits.resize(m_undoCount);
        m_edits.push_back(std::move(edit));
        m_undoCount = m_edits.size();
    }
    // Typing, backspace and delete leave merging open so the next edit of the same kind can join
    // this one. Other closes it.
    m_mergeOpen = kind != EditKind::Other;
    Changed();
    return true;
}

// Typing continues at the end of the last insertion; backspace ends where the
// last one began; delete keeps its position.
bool CTextEditModel::TryMerge(const Edit& edit)
{
    // Merging needs an open run, a non-empty history, and no pending redo. Typing "c" at 6 after
    // "ab" inserted at 4 gives "abc". Backspacing "b" at 4 after "c" was removed at 5 gives a
    // removal of "bc" at 4. Delete at 3, removing "x" and then "y", gives "xy".
    if (!m_mergeOpen || m_edits.empty() || m_undoCount != m_edits.size()) return false;
    Edit& last = m_edits.back();
    if (last.kind != edit.kind) return false;
    switch (edit.kind) {
    case EditKind::Typing:
        if (!edit.removed.empty() || edit.pos != last.pos + last.inserted.size()) return false;
        last.inserted += edit.inserted;
        break;
    case EditKind::Backspace:
        if (!last.inserted.empty() || edit.pos + edit.removed.size() != last.pos) return false;
        last.removed.insert(0, edit.removed);
        last.pos = edit.pos;
        break;
    case EditKind::Delete:
        if (!last.inserted.empty() || edit.pos != last.pos) return false;
        last.removed += edit.removed;
        break;
    case EditKind::Other:
        return false;
    }
    // The merged record takes the newest selection after the edit, while the selection before it
    // stays from the first edit of the run.
    last.anchorAfter = edit.anchorAfter;
    last.caretAfter = edit.caretAfter;
    return true;
}

// Apply changes only the text, with no history, selection update or notification.
void CTextEditModel::Apply(size_t pos, size_t removeLength, const std::wstring& insert)
{
    m_text.replace(pos, removeLength, insert);
}

// The entry just below m_undoCount has its inserted text swapped back for the removed text. The
// entry stays in place so that Redo can reapply it.
bool CTextEditModel::Undo()
{
    ClearComposition();
    if (!CanUndo()) return false;
    const Edit& edit = m_edits[--m_undoCount];
    Apply(edit.pos, edit.inserted.size(), edit.removed);
    m_anchor = edit.anchorBefore;
    m_caret = edit.caretBefore;
    m_mergeOpen = false;
    Changed();
    return true;
}

// Redo replays the entry at m_undoCount, putting the inserted text in place of the removed text
// and restoring the selection after the edit.
bool CTextEditModel::Redo()
{
    ClearComposition();
    if (!CanRedo()) return false;
    const Edit& edit = m_edits[m_undoCount++];
    Apply(edit.pos, edit.removed.size(), edit.inserted);
    m_anchor = edit.anchorAfter;
    m_caret = edit.caretAfter;
    m_mergeOpen = false;
    Changed();
    return true;
}

// The pre-edit text lives in m_text at [m_compositionStart, m_compositionStart +
// m_compositionLength) and is kept out of the history. The first non-empty call deletes the
// selection as an undoable edit and anchors the region at the caret. Later calls replace the
// previous pre-edit text. Empty text ends the composition, removing the pre-edit text and leaving
// the caret where it began. Empty text with no active composition does nothing.
void CTextEditModel::SetComposition(const std::wstring& text, size_t cursor)
{
    if (!m_compositionActive) {
        if (text.empty()) return;
        // The pre-edit text takes the place of the selection.
        if (HasSelection()) Replace(SelStart(), SelEnd(), std::wstring(), EditKind::Other);
        m_compositionActive = true;
        m_compositionStart = m_caret;
        m_compositionLength = 0;
    }
    // Space is counted without the current pre-edit text: with a limit of 10 and 9 characters, 3
    // of them pre-edit, room is 4. Text beyond that is cut, and the cursor is clamped to what is
    // shown.
    const size_t room = m_maxLength - std::min(m_maxLength, m_text.size() - m_compositionLength);
    const std::wstring shown = text.substr(0, room);
    Apply(m_compositionStart, m_compositionLength, shown);
    m_compositionLength = shown.size();
    m_caret = m_anchor = m_compositionStart + std::min(cursor, shown.size());
    m_mergeOpen = false;
    if (text.empty()) {
        m_compositionActive = false;
        m_caret = m_anchor = m_compositionStart;
    }
    Changed();
}

} // namespace miniskin
