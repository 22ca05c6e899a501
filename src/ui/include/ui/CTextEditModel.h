#pragma once
// The text of an edit field without any window: the text, the selection
// (anchor and caret), the input method's composition range and the undo/redo
// list. Positions are character indices into the text.
//
// Every change goes through Replace, which records one edit (what was removed,
// what was inserted, the selection before and after). Consecutive typing at
// the caret, and consecutive backspaces or deletes, merge into one edit until
// the caret moves some other way. SetText and the composition are not
// undoable. The text never grows beyond the maximum length: an insertion is
// cut to what still fits.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace miniskin {

class CTextEditModel {
public:
    static constexpr size_t kDefaultMaxLength = 0x7FFF;

    const std::wstring& Text() const { return m_text; }
    size_t Length() const { return m_text.size(); }
    size_t Caret() const { return m_caret; }
    size_t Anchor() const { return m_anchor; }
    size_t SelStart() const { return std::min(m_anchor, m_caret); }
    size_t SelEnd() const { return std::max(m_anchor, m_caret); }
    bool HasSelection() const { return m_anchor != m_caret; }
    std::wstring SelectedText() const;
    // Counts every change of the text or the selection (views compare it).
    unsigned Revision() const { return m_revision; }

    void SetMaxLength(size_t maxLength);
    size_t MaxLength() const { return m_maxLength; }
    // Replaces everything, caret at the end; clears the undo list.
    void SetText(const std::wstring& text);

    // Caret to pos; extend keeps the anchor (a selection), otherwise it collapses.
    void MoveCaret(size_t pos, bool extend);
    void Select(size_t anchor, size_t caret);
    void SelectAll();

    // Typing: replaces the selection with text (cut to the maximum length).
    // False when nothing changed.
    bool InsertText(const std::wstring& text);
    // Paste and other whole insertions: like InsertText but never merged.
    bool Paste(const std::wstring& text);
    // Backspace / Delete: the selection, else the character before / after the
    // caret, or up to wordBoundary when given (Ctrl+Backspace, Ctrl+Delete).
    bool DeleteBackward(size_t wordBoundary = npos);
    bool DeleteForward(size_t wordBoundary = npos);
    bool DeleteSelection();

    bool CanUndo() const { return m_undoCount > 0; }
    bool CanRedo() const { return m_undoCount < m_edits.size(); }
    bool Undo();
    bool Redo();

    // Input method pre-edit text: shown in the text at the caret (replacing the
    // selection when it starts), caret at cursor inside it. Empty text ends it.
    void SetComposition(const std::wstring& text, size_t cursor);
    void ClearComposition() { SetComposition(std::wstring(), 0); }
    bool HasComposition() const { return m_compositionActive; }
    size_t CompositionStart() const { return m_compositionStart; }
    size_t CompositionEnd() const { return m_compositionStart + m_compositionLength; }

    static constexpr size_t npos = std::wstring::npos;

private:
    enum class EditKind { Typing, Backspace, Delete, Other };
    struct Edit {
        size_t pos = 0;
        std::wstring removed;
        std::wstring inserted;
        size_t anchorBefore = 0, caretBefore = 0;
        size_t anchorAfter = 0, caretAfter = 0;
        EditKind kind = EditKind::Other;
    };

    // The one place that changes the text: [start, end) becomes text.
    bool Replace(size_t start, size_t end, std::wstring text, EditKind kind);
    bool TryMerge(const Edit& edit);
    void Apply(size_t pos, size_t removeLength, const std::wstring& insert);
    void Changed() { ++m_revision; }

    std::wstring m_text;
    size_t m_anchor = 0;
    size_t m_caret = 0;
    size_t m_maxLength = kDefaultMaxLength;
    std::vector<Edit> m_edits;
    size_t m_undoCount = 0;   // edits before this index are done
    bool m_mergeOpen = false; // the last edit may still grow
    bool m_compositionActive = false;
    size_t m_compositionStart = 0;
    size_t m_compositionLength = 0;
    unsigned m_revision = 0;
};

} // namespace miniskin
