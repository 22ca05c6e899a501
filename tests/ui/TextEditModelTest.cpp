// The edit field's text model without a window: a table of edits with undo
// and redo, the typing merge, the maximum length and the composition range.

#include "ui/CTextEditModel.h"

#include <gtest/gtest.h>

#include <functional>

using miniskin::CTextEditModel;

namespace {

// One scripted scenario: its steps run on a fresh model, then the text, anchor and caret are
// compared; the anchor is the fixed end of a selection and equals the caret when nothing is
// selected.
struct Case {
    const char* name;
    std::function<void(CTextEditModel&)> steps;
    std::wstring text;
    size_t anchor;
    size_t caret;
};

// Inserts one character per call, as keystrokes would, so the model's typing merge can join them
// into one undo step.
void Type(CTextEditModel& m, const std::wstring& s)
{
    for (wchar_t c : s) m.InsertText(std::wstring(1, c));
}

// Worked cases: selecting 1..4 of "hello" and typing "EY" replaces "ell" and leaves the caret at
// 1+2 = 3; a composition's second argument is the caret offset inside it, so "nih" with 1 at
// position 1 puts the caret at 2; committing text replaces the composition.
const Case kCases[] = {
    {"typing", [](CTextEditModel& m) { Type(m, L"abc"); }, L"abc", 3, 3},
    {"typing replaces the selection", [](CTextEditModel& m) { Type(m, L"hello"); m.Select(1, 4); Type(m, L"EY"); }, L"hEYo", 3, 3},
    {"one undo takes back a whole run of typing", [](CTextEditModel& m) { Type(m, L"abc"); m.Undo(); }, L"", 0, 0},
    {"a caret move ends the run", [](CTextEditModel& m) { Type(m, L"ab"); m.MoveCaret(0, false); Type(m, L"x"); m.Undo(); }, L"ab", 0, 0},
    {"undo twice after two runs", [](CTextEditModel& m) { Type(m, L"ab"); m.MoveCaret(0, false); Type(m, L"x"); m.Undo(); m.Undo(); }, L"", 0, 0},
    {"redo replays the run", [](CTextEditModel& m) { Type(m, L"abc"); m.Undo(); m.Redo(); }, L"abc", 3, 3},
    {"undo restores a replaced selection", [](CTextEditModel& m) { Type(m, L"hello"); m.Select(4, 1); Type(m, L"E"); m.Undo(); }, L"hello", 4, 1},
    {"backspaces merge", [](CTextEditModel& m) { Type(m, L"abcd"); m.DeleteBackward(); m.DeleteBackward(); m.Undo(); }, L"abcd", 4, 4},
    {"deletes merge", [](CTextEditModel& m) { Type(m, L"abcd"); m.MoveCaret(1, false); m.DeleteForward(); m.DeleteForward(); }, L"ad", 1, 1},
    {"deletes undo as one", [](CTextEditModel& m) { Type(m, L"abcd"); m.MoveCaret(1, false); m.DeleteForward(); m.DeleteForward(); m.Undo(); }, L"abcd", 1, 1},
    {"backspace at the start does nothing", [](CTextEditModel& m) { Type(m, L"ab"); m.MoveCaret(0, false); m.DeleteBackward(); }, L"ab", 0, 0},
    {"delete at the end does nothing", [](CTextEditModel& m) { Type(m, L"ab"); m.DeleteForward(); }, L"ab", 2, 2},
    {"backspace to a word boundary", [](CTextEditModel& m) { Type(m, L"one two"); m.DeleteBackward(4); }, L"one ", 4, 4},
    {"delete takes the selection", [](CTextEditModel& m) { Type(m, L"abcdef"); m.Select(1, 3); m.DeleteForward(); }, L"adef", 1, 1},
    {"a new edit drops the redo list", [](CTextEditModel& m) { Type(m, L"ab"); m.Undo(); Type(m, L"x"); m.Redo(); }, L"x", 1, 1},
    {"paste is its own edit", [](CTextEditModel& m) { Type(m, L"ab"); m.Paste(L"XY"); Type(m, L"c"); m.Undo(); m.Undo(); }, L"ab", 2, 2},
    {"set text is not undoable", [](CTextEditModel& m) { Type(m, L"ab"); m.SetText(L"new"); m.Undo(); }, L"new", 3, 3},
    {"select all", [](CTextEditModel& m) { m.SetText(L"abc"); m.SelectAll(); }, L"abc", 0, 3},
    {"extending keeps the anchor", [](CTextEditModel& m) { m.SetText(L"abcdef"); m.MoveCaret(2, false); m.MoveCaret(5, true); }, L"abcdef", 2, 5},
    {"composition shows at the caret", [](CTextEditModel& m) { m.SetText(L"ab"); m.MoveCaret(1, false); m.SetComposition(L"ni", 2); }, L"anib", 3, 3},
    {"composition replaces itself", [](CTextEditModel& m) { m.SetText(L"ab"); m.MoveCaret(1, false); m.SetComposition(L"ni", 2); m.SetComposition(L"nih", 1); }, L"anihb", 2, 2},
    {"an ended composition leaves nothing", [](CTextEditModel& m) { m.SetText(L"ab"); m.MoveCaret(1, false); m.SetComposition(L"ni", 2); m.ClearComposition(); }, L"ab", 1, 1},
    {"committed text after a composition", [](CTextEditModel& m) { m.SetText(L"ab"); m.MoveCaret(1, false); m.SetComposition(L"ni", 2); m.InsertText(L"你"); }, L"a你b", 2, 2},
    {"composition takes the selection's place", [](CTextEditModel& m) { m.SetText(L"abcd"); m.Select(1, 3); m.SetComposition(L"x", 1); }, L"axd", 2, 2},
};

TEST(TextEditModelTest, EditsUndoAndRedoFollowTheTable)
{
    // A new model for each case means no undo history carries from one row to the next, and each
    // expectation names its case.
    for (const Case& c : kCases) {
        CTextEditModel model;
        c.steps(model);
        EXPECT_EQ(c.text, model.Text()) << c.name;
        EXPECT_EQ(c.anchor, model.Anchor()) << c.name;
        EXPECT_EQ(c.caret, model.Caret()) << c.name;
    }
}

TEST(TextEditModelTest, CanUndoAndCanRedoFollowTheList)
{
    CTextEditModel model;
    EXPECT_FALSE(model.CanUndo());
    Type(model, L"ab");
    EXPECT_TRUE(model.CanUndo());
    EXPECT_FALSE(model.CanRedo());
    // Undoing the only run empties the undo list and fills the redo list, and a further Undo
    // returns false.
    model.Undo();
    EXPECT_FALSE(model.CanUndo());
    EXPECT_TRUE(model.CanRedo());
    EXPECT_FALSE(model.Undo());
    // SetText is not an undoable edit, yet it still clears the redo list.
    model.SetText(L"x");
    EXPECT_FALSE(model.CanRedo());
}

TEST(TextEditModelTest, TheTextNeverGrowsBeyondTheMaximumLength)
{
    CTextEditModel model;
    EXPECT_EQ(0x7FFFu, model.MaxLength());
    model.SetMaxLength(5);
    // Typing past the limit drops the extra keystrokes, so "fg" never appears.
    Type(model, L"abcdefg");
    EXPECT_EQ(L"abcde", model.Text());
    model.Select(1, 2);
    // Replacing the selected "b" frees one slot, so only the "X" of "XYZ" goes in, and Paste
    // reports true for this partial insert.
    EXPECT_TRUE(model.Paste(L"XYZ"));   // one removed, so one fits
    EXPECT_EQ(L"aXcde", model.Text());
    // At the limit with nothing selected, InsertText returns false and changes nothing.
    EXPECT_FALSE(model.InsertText(L"q"));
    model.SetText(L"0123456789");
    EXPECT_EQ(L"01234", model.Text());
    // With no room left, the composition is not shown at all.
    model.SetComposition(L"zz", 2);
    EXPECT_EQ(L"01234", model.Text());

    CTextEditModel full;
    // SetText cuts 0x8000 characters down to 0x7FFF, after which even an insert in the middle is
    // refused.
    full.SetText(std::wstring(0x8000, L'a'));
    EXPECT_EQ(0x7FFFu, full.Length());
    full.MoveCaret(10, false);
    EXPECT_FALSE(full.InsertText(L"b"));
}

TEST(TextEditModelTest, RevisionCountsChangesOnly)
{
    CTextEditModel model;
    model.SetText(L"abc");
    const unsigned before = model.Revision();
    // A move that changes nothing leaves the revision alone, while a real caret move bumps it, so
    // the counter follows selection changes as well as text changes.
    model.MoveCaret(3, false);   // already there
    EXPECT_EQ(before, model.Revision());
    model.MoveCaret(1, false);
    EXPECT_NE(before, model.Revision());
    EXPECT_EQ(L"", model.SelectedText());
    // Extending from 1 to 3 selects "bc".
    model.MoveCaret(3, true);
    EXPECT_EQ(L"bc", model.SelectedText());
}

} // namespace
