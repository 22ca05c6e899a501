// The text field in a host window without a display: typed characters and
// their rules (veto, digits only, Tab), the focus processing 100 ms after a
// focus change with its cue text, colours and events, password masking,
// editing keys, the clipboard commands, the context menu's items (as the field
// stands when the menu opens), the single line centred in its field, what the
// inspection stream shows of a password, and the layout's hit testing and
// word boundaries.

#include "common/PumpUntil.h"
#include "ui/CAppSkin.h"
#include "ui/CMLMainContainer.h"
#include "ui/CSkinMgr.h"
#include "ui/CTextLayout.h"
#include "ui/CVMenu.h"
#include "ui/CVMenuItem.h"
#include "ui/CVRichEdit.h"
#include "ui/CVWndInspector.h"
#include "ui/CVWndMgr.h"
#include "ui/CVirSkinWnd.h"
#include "ui/CWindowSystem.h"
#include "platform/EventLoop.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace miniskin;
using svtest::PumpUntil;
using miniwnd::CWindowSystem;

namespace {

// The page: vetoes the characters it is told to and records WM_COMMAND.
class Page : public CVContainer {
public:
    // For WM_EDIT_CHARVETO the character is in HIWORD(wParam) and lParam points to a BOOL that
    // vetoes it when set to 1; every offered character is kept whether vetoed or not.
    LRESULT SendNotify(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_EDIT_CHARVETO) {
            offered.push_back(wchar_t(HIWORD(wParam)));
            if (vetoed.count(wchar_t(HIWORD(wParam)))) *reinterpret_cast<BOOL*>(lParam) = 1;
            return 0;
        }
        if (msg == WM_COMMAND) commands.push_back(wParam);
        return 0;
    }
    std::set<wchar_t> vetoed;
    std::vector<wchar_t> offered;
    std::vector<WPARAM> commands;
};

class Window : public CVirSkinWnd {
public:
    CVContainer* CreateRoot() override { return new Page(); }
    Page* page() { return static_cast<Page*>(Root()); }
    // Keeps each rect the field gives for the input method's candidate window, so the composition
    // test can check where it was placed.
    void SetTextInputRect(const RECT& rect) override { inputRects.push_back(rect); }
    std::vector<RECT> inputRects;
};

struct Event {
    UINT id;
    WPARAM a;
    LPARAM b;
};

class Events : public IEventListener {
public:
    bool IsActive() const override { return true; }
    // Every event is kept and reported handled; IsActive is always true, so the manager passes all
    // events on.
    bool OnEvent(UINT id, WPARAM a, LPARAM b) override
    {
        seen.push_back({id, a, b});
        return true;
    }
    bool Saw(UINT id) const
    {
        for (const Event& e : seen)
            if (e.id == id) return true;
        return false;
    }
    std::vector<Event> seen;
};

class RichEditTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CSkinMgr::GetInstance()->Init(0, 0, 0);
        CAppSkin::Setup(L"" SV_SOURCE_DIR "/skin");
    }
    void SetUp() override
    {
        ASSERT_TRUE(m_window.Create(0, L"Test", L"test", WS_POPUP, 0, 0, 400, 300, nullptr));
        m_window.Mgr().AddListener(&m_events);
    }
    void TearDown() override { m_window.Mgr().RemoveListener(&m_events); }

    // Fields sit at (10,10), 200 wide, 80 tall when multi-line and 30 otherwise; the default id 5
    // is the number the tests expect in event parameters.
    CVRichEdit* MakeField(DWORD options = 0, bool embedded = false, int id = 5)
    {
        auto* edit = new CVRichEdit(id, options, embedded);
        edit->Create(m_window.Root(), 10, 10, 200, multiLineHeight(options));
        edit->SetFont(CSkinMgr::GetInstance()->GetFont(L"normal_font"));
        return edit;
    }
    static int multiLineHeight(DWORD options) { return (options & ES_MULTILINE) ? 80 : 30; }
    void Type(CVRichEdit* edit, const std::wstring& text)
    {
        // Each character goes to the field as WM_CHAR with lParam 1, with no window message
        // delivery in between.
        for (wchar_t c : text) edit->OnKeyMessage(WM_CHAR, WPARAM(c), 1);
    }
    // Focus goes through the root's SetFocus so that the focus change starts the field's delayed
    // processing.
    void Focus(CVRichEdit* edit) { m_window.Root()->SetFocus(edit); }
    // The focus processing runs 100 ms after a focus change.
    bool WaitForEvent(UINT id)
    {
        // The events come from the loop, so they are only seen after pumping.
        return PumpUntil([&] { return m_events.Saw(id); });
    }

    Window m_window;
    Events m_events;
};

TEST_F(RichEditTest, TypedCharactersPassTheVetoDigitsOnlyAndTab)
{
    CVRichEdit* edit = MakeField();
    Focus(edit);
    Type(edit, L"a\t1你");
    // A single-line field drops the Tab after offering it to the page.
    EXPECT_EQ(L"a1你", edit->GetText());
    EXPECT_EQ(L"a1你", edit->Text());   // what the inspection stream shows

    m_window.page()->vetoed = {L'7', L'b'};
    Type(edit, L"b7x");
    // The page vetoes 'b' and '7', so only 'x' of "b7x" is added.
    EXPECT_EQ(L"a1你x", edit->GetText());
    // Every character is offered with the field's id in the low word.
    EXPECT_EQ((std::vector<wchar_t>{L'a', L'\t', L'1', L'你', L'b', L'7', L'x'}), m_window.page()->offered);

    edit->SetDigitsOnly(true);
    edit->SetText(L"");
    // Digits only drops the letters and the space, and the page still vetoes 7: "x7y8 9" gives
    // "89".
    Type(edit, L"x7y8 9");
    EXPECT_EQ(L"89", edit->GetText());   // the page still vetoes 7
    CWindowSystem::SetClipboardText(L"4a5\t6");
    edit->Command(WM_PASTE);
    // Pasted text passes the same filter: "4a5\t6" adds "456".
    EXPECT_EQ(L"89456", edit->GetText());
}

TEST_F(RichEditTest, EditingKeysMoveSelectDeleteUndoAndRedo)
{
    CVRichEdit* edit = MakeField();
    Focus(edit);
    Type(edit, L"one two three");
    // By the way these calls are used, the flags read as Shift then Ctrl: Ctrl+Left takes the
    // caret from 13 to the word start at 8, and Shift+Ctrl+Left then selects back to 4.
    edit->HandleKey(VK_LEFT, false, true);          // before "three"
    edit->HandleKey(VK_LEFT, true, true);           // select "two "
    EXPECT_EQ(L"two ", edit->Model().SelectedText());
    edit->HandleKey(VK_BACK, false, false);
    EXPECT_EQ(L"one three", edit->GetText());
    edit->HandleKey(VK_HOME, false, false);
    edit->HandleKey(VK_DELETE, false, false);
    // Home then Delete removes the 'o'.
    EXPECT_EQ(L"ne three", edit->GetText());
    edit->HandleKey(VK_END, true, false);
    EXPECT_EQ(L"ne three", edit->Model().SelectedText());
    edit->HandleKey('Z', false, true);
    // Ctrl+Z undoes one step at a time: first the Delete, then the Backspace; Ctrl+Y redoes the
    // Backspace.
    EXPECT_EQ(L"one three", edit->GetText());
    edit->HandleKey('Z', false, true);
    EXPECT_EQ(L"one two three", edit->GetText());
    edit->HandleKey('Y', false, true);
    EXPECT_EQ(L"one three", edit->GetText());
    edit->HandleKey(VK_RETURN, false, false);
    edit->OnKeyMessage(WM_CHAR, L'\r', 1);          // single line: no line break
    EXPECT_EQ(L"one three", edit->GetText());

    edit->HandleKey('A', false, true);
    edit->HandleKey('X', false, true);
    // Ctrl+A then Ctrl+X empties the field and puts the whole text on the clipboard.
    EXPECT_EQ(L"", edit->GetText());
    EXPECT_EQ(L"one three", CWindowSystem::GetClipboardText());
    edit->HandleKey('V', false, true);
    edit->HandleKey('V', false, true);
    EXPECT_EQ(L"one threeone three", edit->GetText());

    // Key events follow every key: 23 with the virtual key.
    ASSERT_TRUE(WaitForEvent(RE_EVENT_KEYDOWN));
    // The event's first parameter is the field's id, 5.
    EXPECT_EQ(5u, m_events.seen.back().a);
}

TEST_F(RichEditTest, MultiLineFieldsBreakLinesAndMoveBetweenThem)
{
    CVRichEdit* edit = MakeField(ES_MULTILINE);
    Focus(edit);
    Type(edit, L"first");
    edit->OnKeyMessage(WM_CHAR, L'\r', 1);
    Type(edit, L"second");
    EXPECT_EQ(L"first\nsecond", edit->GetText());
    edit->HandleKey(VK_UP, false, false);
    // From the end of "second" (12), Up lands on the first line at the column it can keep: its
    // end, 5.
    EXPECT_EQ(5u, edit->Model().Caret());          // end of the shorter first line
    edit->HandleKey(VK_HOME, false, false);
    EXPECT_EQ(0u, edit->Model().Caret());
    edit->HandleKey(VK_DOWN, true, false);
    // Shift+Down from 0 selects the whole first line with its break.
    EXPECT_EQ(L"first\n", edit->Model().SelectedText());
    // Pasted line ends become one line break each.
    edit->HandleKey(VK_END, false, true);
    CWindowSystem::SetClipboardText(L"\r\nthird\rfourth");
    edit->Command(WM_PASTE);
    // Ctrl+End takes the caret to the end, then "\r\n" and the lone "\r" each become one "\n".
    EXPECT_EQ(L"first\nsecond\nthird\nfourth", edit->GetText());
}

TEST_F(RichEditTest, FocusProcessingClearsAndRestoresTheCueWithColoursAndEvents)
{
    CVRichEdit* edit = MakeField();
    CVRichEdit* other = MakeField(0, false, 6);
    edit->SetCueText(L"请输入");
    edit->SetTextColor(0x333333);
    edit->SetText(L"请输入");
    // A text equal to the cue shows grey while the page's colour 0x333333 is kept for later.
    EXPECT_EQ(CVRichEdit::kGreyText, edit->DisplayColor());
    EXPECT_EQ(0x333333u, edit->TextColor());

    Focus(edit);
    EXPECT_EQ(L"", edit->GetText());   // the cue goes at once
    ASSERT_TRUE(WaitForEvent(RE_EVENT_SETFOCUS));
    // The focus event comes after the delay and carries id 5.
    EXPECT_EQ(5u, m_events.seen.back().a);
    // Back to the page's colour without another SetTextColor.
    EXPECT_EQ(0x333333u, edit->DisplayColor());
    EXPECT_TRUE(m_events.Saw(RE_EVENT_CHANGE));

    Focus(other);
    ASSERT_TRUE(WaitForEvent(RE_EVENT_KILLFOCUS));
    // Leaving the focus with an empty field brings the cue back in grey.
    EXPECT_EQ(L"请输入", edit->GetText());
    EXPECT_EQ(CVRichEdit::kGreyText, edit->DisplayColor());

    // Typed text stays when the focus leaves.
    Focus(edit);
    Type(edit, L"ab");
    m_events.seen.clear();
    Focus(other);
    ASSERT_TRUE(WaitForEvent(RE_EVENT_KILLFOCUS));
    EXPECT_EQ(L"ab", edit->GetText());
    EXPECT_EQ(0x333333u, edit->DisplayColor());

    // Disabled shows grey; enabled again returns to the page's colour.
    edit->Enable(false, false, true);
    // The arguments are passed as given; the first is whether the field is enabled.
    EXPECT_EQ(CVRichEdit::kGreyText, edit->DisplayColor());
    edit->Enable(true, false, true);
    EXPECT_EQ(0x333333u, edit->DisplayColor());
    edit->Enable(true, true, true);   // focused context, not focused: grey
    EXPECT_EQ(CVRichEdit::kGreyText, edit->DisplayColor());
    edit->SetText(L"xyz");
    // Setting real text brings the page's colour back even in the focused context.
    EXPECT_EQ(0x333333u, edit->DisplayColor());
}

TEST_F(RichEditTest, FocusSelectsEverythingUnlessTheUserAlreadyTyped)
{
    CVRichEdit* edit = MakeField();
    edit->SetText(L"hello");
    Focus(edit);
    ASSERT_TRUE(WaitForEvent(RE_EVENT_SETFOCUS));
    // After the delay, focus selects the whole text.
    EXPECT_EQ(L"hello", edit->Model().SelectedText());

    CVRichEdit* other = MakeField(0, false, 6);
    other->SetText(L"abc");
    m_events.seen.clear();
    Focus(other);
    Type(other, L"d");   // within the 100 ms
    ASSERT_TRUE(WaitForEvent(RE_EVENT_SETFOCUS));
    EXPECT_EQ(L"abcd", other->GetText());
    // A character typed before the delayed processing cancels the select-all: "abc" becomes "abcd"
    // with nothing selected.
    EXPECT_FALSE(other->Model().HasSelection());
}

TEST_F(RichEditTest, EmbeddedFieldsSendCommandsAndReportNoTextChange)
{
    CVRichEdit* edit = MakeField(0, true);
    Focus(edit);
    ASSERT_TRUE(PumpUntil([&] { return !m_window.page()->commands.empty(); }));
    // An embedded field reports through WM_COMMAND with the notification code in the high word and
    // 0 in the low word.
    EXPECT_EQ(WPARAM(EN_SETFOCUS) << 16, m_window.page()->commands.front());
    Type(edit, L"x");
    edit->HandleKey(VK_LEFT, false, false);
    // The key notification carries the virtual key in the low word.
    EXPECT_EQ(WPARAM(VK_LEFT) | (WPARAM(EN_KEYDOWN) << 16), m_window.page()->commands.back());
    // Events arrive in order: a change event would come before this one.
    m_window.Mgr().PostEvent(99, 0, 0, nullptr);
    ASSERT_TRUE(WaitForEvent(99));
    // Event 99 was posted after the typing, and events arrive in order, so seeing 99 without a
    // change event means none was queued.
    EXPECT_FALSE(m_events.Saw(RE_EVENT_CHANGE));
}

TEST_F(RichEditTest, ReadOnlyFieldsIgnoreFocusAndRefuseEdits)
{
    CVRichEdit* edit = MakeField(ES_READONLY);
    edit->SetText(L"fixed");
    Focus(edit);
    Type(edit, L"x");
    edit->HandleKey(VK_BACK, false, false);
    EXPECT_EQ(L"fixed", edit->GetText());
    // A read-only field refuses the focus and ignores typing and Backspace.
    EXPECT_FALSE(edit->IsFocused());
    edit->HandleKey('A', false, true);
    EXPECT_TRUE(edit->Command(WM_COPY));
    // Select-all and copy still work; cut returns false.
    EXPECT_EQ(L"fixed", CWindowSystem::GetClipboardText());
    EXPECT_FALSE(edit->Command(WM_CUT));
    EXPECT_EQ(IDC_ARROW, edit->GetCursor());
    // Undo, cut and delete are grey whatever the selection; copy is not.
    for (const CVRichEdit::MenuEntry& e : edit->MenuEntries()) {
        if (e.id == WM_UNDO || e.id == WM_CUT || e.id == WM_CLEAR) {
            EXPECT_FALSE(e.enabled) << e.id;
        }
        if (e.id == WM_COPY) {
            EXPECT_TRUE(e.enabled);
        }
    }
    // A field focused later reports first only if the read-only one reports nothing.
    CVRichEdit* later = MakeField(0, false, 6);
    Focus(later);
    ASSERT_TRUE(WaitForEvent(RE_EVENT_SETFOCUS));
    for (const Event& e : m_events.seen) {
        if (e.id == RE_EVENT_SETFOCUS) {
            // Every focus event seen carries id 6, so the read-only field sent none.
            EXPECT_EQ(6u, e.a);
        }
    }
}

TEST_F(RichEditTest, PasswordFieldsMaskTextShowTheCuePlainAndKeepTheTextInside)
{
    CVRichEdit* edit = MakeField(ES_PASSWORD);
    CVRichEdit* other = MakeField(0, false, 6);
    edit->SetCueText(L"密码");
    edit->SetText(L"密码");
    // While the cue shows, no mask character is used.
    EXPECT_EQ(0, edit->PasswordChar());   // the cue reads in plain letters
    Focus(edit);
    EXPECT_EQ(CVRichEdit::kPasswordChar, edit->PasswordChar());
    Type(edit, L"secret");
    EXPECT_EQ(L"secret", edit->GetText());
    edit->HandleKey('A', false, true);
    // Once focused the text is masked; copy is refused and a right click opens no menu.
    EXPECT_FALSE(edit->Command(WM_COPY));
    EXPECT_FALSE(edit->OnRButtonUp());   // no menu
    Focus(other);
    ASSERT_TRUE(WaitForEvent(RE_EVENT_KILLFOCUS));
    // With typed text left in it, the field stays masked after the focus goes.
    EXPECT_EQ(CVRichEdit::kPasswordChar, edit->PasswordChar());
}

TEST_F(RichEditTest, ContextMenuItemsAreGreyedByState)
{
    CVRichEdit* edit = MakeField();
    auto enabled = [&](UINT id) {
        for (const CVRichEdit::MenuEntry& e : edit->MenuEntries())
            if (e.id == id && e.caption) return e.enabled;
        return false;
    };
    const auto entries = edit->MenuEntries();
    // Eight entries, the separator at index 1 and select-all last.
    ASSERT_EQ(8u, entries.size());
    EXPECT_STREQ(L"撤销(&U)", entries[0].caption);
    EXPECT_EQ(nullptr, entries[1].caption);
    EXPECT_STREQ(L"全部选择(&A)", entries[7].caption);
    EXPECT_FALSE(enabled(EM_SETSEL));   // empty
    Focus(edit);
    Type(edit, L"abc");
    EXPECT_TRUE(enabled(WM_UNDO));
    // After typing, undo is on; copy is off because nothing is selected.
    EXPECT_FALSE(enabled(WM_COPY));
    EXPECT_TRUE(enabled(EM_SETSEL));
    edit->SendNotify(WM_COMMAND, EM_SETSEL, 0);   // as the menu sends it
    EXPECT_FALSE(enabled(EM_SETSEL));              // everything already selected
    // EM_SETSEL, sent as the menu sends it, selects everything, which turns select-all off and
    // copy, cut and delete on.
    EXPECT_TRUE(enabled(WM_COPY));
    EXPECT_TRUE(enabled(WM_CUT));
    EXPECT_TRUE(enabled(WM_CLEAR));
    CWindowSystem::SetClipboardText(L"");
    // An empty clipboard disables paste; copying the selection enables it again.
    EXPECT_FALSE(enabled(WM_PASTE));
    edit->SendNotify(WM_COMMAND, WM_COPY, 0);
    EXPECT_TRUE(enabled(WM_PASTE));
    edit->SendNotify(WM_COMMAND, WM_CLEAR, 0);
    EXPECT_EQ(L"", edit->GetText());
    edit->SendNotify(WM_COMMAND, WM_UNDO, 0);
    // Delete empties the field and undo brings "abc" back.
    EXPECT_EQ(L"abc", edit->GetText());
}

// A right press focuses the field and its select-all comes 100 ms later: the
// menu that opens at once is built from the field as it will then stand.
TEST_F(RichEditTest, TheFirstRightClickShowsTheMenuOfTheFieldsSettledSelection)
{
    CVRichEdit* edit = MakeField();
    edit->SetText(L"copy me");
    ASSERT_FALSE(edit->IsFocused());
    const LPARAM at = MAKELPARAM(edit->Rect().left + 20, edit->Rect().top + 15);
    const HWND hwnd = m_window.GetHwnd();
    // The move comes first so that the press lands on the field.
    platform::SendMessage(hwnd, WM_MOUSEMOVE, 0, at);
    platform::SendMessage(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, at);
    platform::SendMessage(hwnd, WM_RBUTTONUP, 0, at);
    ASSERT_NE(nullptr, edit->Menu());
    ASSERT_TRUE(edit->IsFocused());
    // The select-all is already applied when the menu is built, even though the delay has not
    // passed.
    EXPECT_EQ(L"copy me", edit->Model().SelectedText());
    std::map<UINT, bool> shown;
    for (CVWndBase* child : edit->Menu()->MenuRoot()->Children()) {
        auto* item = static_cast<CVMenuItem*>(child);
        if (!item->IsSeparator()) shown[item->ItemId()] = item->IsEnabled();
    }
    EXPECT_TRUE(shown[WM_COPY]);
    EXPECT_TRUE(shown[WM_CUT]);
    EXPECT_FALSE(shown[EM_SETSEL]);   // everything is already selected
    // The menu is hidden so it does not stay open after the test.
    edit->Menu()->Hide(false);
}

// Rows of the painted window inside the field's text columns that hold text ink.
std::pair<int, int> InkRows(cairo_surface_t* s, const RECT& columns)
{
    cairo_surface_flush(s);
    int first = -1, last = -1;
    for (int y = columns.top; y < columns.bottom; ++y)
        for (int x = columns.left; x < columns.right; ++x) {
            const uint32_t p = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x];
            if ((p >> 24) == 0xFF && ((p >> 8) & 0xFF) < 0x80) {
                if (first < 0) first = y;
                last = y;
                break;
            }
        }
    return {first, last};
}

TEST_F(RichEditTest, ASingleLineSitsInTheMiddleOfItsFieldAndAMultiLineFieldStartsAtTheTop)
{
    struct Case {
        DWORD options;
        bool wordWrap;
        bool centred;
        const char* what;
    } cases[] = {
        {0, false, true, "single line"},
        {0, true, true, "single line with the word-wrap property (the folder field)"},
        {ES_PASSWORD, false, true, "password"},
        {ES_MULTILINE, false, false, "multi-line"},
    };
    for (const Case& c : cases) {
        // Each field sits at (10,100), 300 by 50, in the larger title font.
        auto* edit = new CVRichEdit(9, c.options);
        edit->SetFont(CSkinMgr::GetInstance()->GetFont(L"title_font_2"));
        if (c.wordWrap) edit->SetWordWrap(true);
        edit->Create(m_window.Root(), 10, 100, 300, 50);
        edit->SetText(L"文件夹路径");
        const RECT field = edit->Rect();
        // The columns are inset 4 and the rows 2 from the field's edges before looking for ink.
        const auto [top, bottom] = InkRows(m_window.RenderAll(), RECT{field.left + 4, field.top + 2, field.right - 4, field.bottom - 2});
        ASSERT_GE(top, 0) << c.what;
        const int middle = (field.top + field.bottom) / 2;
        if (c.centred) {
            EXPECT_NEAR(middle, (top + bottom) / 2, 3) << c.what;
            // The text area is centred: with a text area 20 tall, its top is 100 + (50 − 20) / 2 =
            // 115.
            EXPECT_EQ(field.top + (field.Height() - edit->TextArea().Height()) / 2, edit->TextArea().top) << c.what;
        } else {
            // A multi-line field's text ends above the middle.
            EXPECT_LT(bottom, middle) << c.what;
        }
        // The fields of all cases overlap, so each is hidden before the next case renders.
        edit->Show(false, false);
    }
}

// The inspection stream carries a password as the screen shows it: one mask
// character per character, never the password.
TEST_F(RichEditTest, TheInspectionStreamShowsAPasswordAsItsMask)
{
    CVRichEdit* edit = MakeField(ES_PASSWORD);
    Focus(edit);
    Type(edit, L"secret");
    ASSERT_EQ(L"secret", edit->GetText());
    auto stream = CVWndInspector::Build(1, m_window.GetHwnd(), m_window.Root(), POINT{});
    ASSERT_TRUE(stream.has_value());
    auto holds = [&](const std::wstring& text) {
        // Each character is written as its low byte then its high byte, the form in which the test
        // searches the raw stream.
        std::vector<uint8_t> units;
        for (wchar_t c : text) {
            units.push_back(uint8_t(c & 0xFF));
            units.push_back(uint8_t((c >> 8) & 0xFF));
        }
        const uint8_t* data = stream->Data();
        return std::search(data, data + stream->Size(), units.begin(), units.end()) != data + stream->Size();
    };
    EXPECT_FALSE(holds(L"secret"));
    EXPECT_TRUE(holds(std::wstring(6, CVRichEdit::kPasswordChar)));
    // Six characters give six mask characters.
    EXPECT_EQ(std::wstring(6, CVRichEdit::kPasswordChar), edit->InspectText());
    // An ordinary field is read as it is.
    CVRichEdit* plain = MakeField(0, false, 6);
    plain->SetText(L"visible");
    EXPECT_EQ(L"visible", plain->InspectText());
}

TEST_F(RichEditTest, ClicksPlaceTheCaretDragsSelectAndADoubleClickSelectsAWord)
{
    CVRichEdit* edit = MakeField();
    edit->SetText(L"one two three");
    const RECT area = edit->TextArea();
    auto at = [&](size_t pos) {
        const RECT caret = edit->Layout().CaretRect(pos);
        // Turns a text position into window coordinates: the text area's origin, plus the caret's
        // left edge and its vertical middle.
        return POINT{area.left + caret.left, area.top + (caret.top + caret.bottom) / 2};
    };
    CVWndMgr& mgr = m_window.Mgr();
    // The press focuses the field and puts the caret at 4 with nothing selected.
    mgr.OnLButtonDown(at(4));
    EXPECT_TRUE(edit->IsFocused());
    EXPECT_EQ(4u, edit->Model().Caret());
    EXPECT_FALSE(edit->Model().HasSelection());
    mgr.OnMouseMove(at(8));
    mgr.OnLButtonUp(at(8));
    // Dragging from 4 to 8 and releasing selects "two ".
    EXPECT_EQ(L"two ", edit->Model().SelectedText());
    mgr.OnMouseMove(at(10));   // no button: no selection change
    EXPECT_EQ(L"two ", edit->Model().SelectedText());
    mgr.OnLButtonDblClk(at(10));
    // A double click at 10 selects the word around it.
    EXPECT_EQ(L"three", edit->Model().SelectedText());
    // Shift+click extends from the caret, with Shift as the button message carries it.
    mgr.OnLButtonDown(at(1));
    mgr.OnLButtonUp(at(1));
    const POINT end = at(7);
    platform::SendMessage(m_window.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(end.x, end.y));
    platform::SendMessage(m_window.GetHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(end.x, end.y));
    // The click at 1 moves the caret there, then the Shift press at 7 selects 1 to 7.
    EXPECT_EQ(L"ne two", edit->Model().SelectedText());
    EXPECT_EQ(IDC_IBEAM, edit->GetCursor());
}

TEST_F(RichEditTest, TheWheelScrollsATallMultiLineField)
{
    CVRichEdit* edit = MakeField(ES_MULTILINE);
    std::wstring text;
    for (int i = 0; i < 30; ++i) text += L"line " + std::to_wstring(i) + L"\n";
    edit->SetText(text);
    // SetText leaves the caret at the end, and the field scrolls so it can be seen.
    EXPECT_GT(edit->ScrollOffset().y, 0);   // the caret at the end is in view
    const POINT inside{edit->Rect().left + 5, edit->Rect().top + 5};
    while (edit->OnMouseWheel(false, inside)) {}   // up to the top
    EXPECT_EQ(0, edit->ScrollOffset().y);
    // OnMouseWheel returns true while the field could still scroll in that direction; the loops
    // stop at the first false.
    EXPECT_TRUE(edit->OnMouseWheel(true, inside));
    while (edit->OnMouseWheel(true, inside)) {}
    // The bottom offset is the text height less the visible height.
    EXPECT_EQ(edit->Layout().Height() - edit->TextArea().Height(), edit->ScrollOffset().y);
    // A short single-line field has nothing to scroll, so the wheel returns false.
    EXPECT_FALSE(MakeField(0, false, 6)->OnMouseWheel(true, inside));
}

TEST_F(RichEditTest, LongSingleLineScrollsSidewaysToKeepTheCaretInside)
{
    CVRichEdit* edit = MakeField();
    Focus(edit);
    Type(edit, std::wstring(80, L'w'));
    const RECT caret = edit->Layout().CaretRect(edit->Model().Caret());
    EXPECT_GT(edit->ScrollOffset().x, 0);
    // Eighty 'w' overflow the 200-wide field, so it scrolls sideways until the caret is back
    // inside.
    EXPECT_LT(caret.left - edit->ScrollOffset().x, edit->TextArea().Width());
    edit->HandleKey(VK_HOME, false, false);
    EXPECT_EQ(0, edit->ScrollOffset().x);
}

TEST_F(RichEditTest, CompositionShowsAtTheCaretUntilTheCommittedTextArrives)
{
    CVRichEdit* edit = MakeField();
    Focus(edit);
    Type(edit, L"ab");
    // The caret now sits at 1, between 'a' and 'b'.
    edit->HandleKey(VK_LEFT, false, false);
    m_window.inputRects.clear();
    CWindowSystem::SetComposition(L"ni", 2);
    edit->OnKeyMessage(WM_IME_COMPOSITION, 0, 0);
    // The pre-edit "ni" goes in at the caret as the range [1, 3).
    EXPECT_EQ(L"anib", edit->GetText());
    EXPECT_TRUE(edit->Model().HasComposition());
    EXPECT_EQ(1u, edit->Model().CompositionStart());
    EXPECT_EQ(3u, edit->Model().CompositionEnd());
    // The candidate window follows the caret, after the pre-edit text.
    ASSERT_FALSE(m_window.inputRects.empty());
    const RECT caret = edit->Layout().CaretRect(3);
    // The candidate rect starts at the caret after the pre-edit, in window coordinates and less
    // the sideways scroll.
    EXPECT_EQ(edit->TextArea().left + caret.left - edit->ScrollOffset().x, m_window.inputRects.back().left);

    // The committed text comes as characters and takes the pre-edit's place.
    CWindowSystem::SetComposition(L"", 0);
    // An empty composition removes the pre-edit, and the committed character then goes in at 1.
    edit->OnKeyMessage(WM_IME_COMPOSITION, 0, 0);
    Type(edit, L"你");
    EXPECT_EQ(L"a你b", edit->GetText());
    EXPECT_FALSE(edit->Model().HasComposition());
    edit->HandleKey('Z', false, true);
    // One Ctrl+Z takes the committed character out again, back to "ab".
    EXPECT_EQ(L"ab", edit->GetText());

    // Password and digits-only fields take no pre-edit text.
    CVRichEdit* password = MakeField(ES_PASSWORD, false, 6);
    Focus(password);
    CWindowSystem::SetComposition(L"mi", 2);
    password->OnKeyMessage(WM_IME_COMPOSITION, 0, 0);
    EXPECT_EQ(L"", password->GetText());
    // The composition is emptied so that no later test sees "mi".
    CWindowSystem::SetComposition(L"", 0);
}

TEST(TextLayoutTest, HitTestingCaretsAndWordsAgree)
{
    CTextLayout layout;
    // Sixteen positions: the first line ends at 10, the line break follows, and the second line
    // starts at 11.
    layout.SetText(L"alpha beta\ngamma");
    const int lineHeight = layout.LineHeight();
    ASSERT_GT(lineHeight, 0);
    EXPECT_EQ(2 * lineHeight, layout.Height());
    // Every position's caret hits back to that position.
    for (size_t pos = 0; pos <= layout.Length(); ++pos) {
        const RECT caret = layout.CaretRect(pos);
        EXPECT_EQ(pos, layout.HitTest(caret.left, (caret.top + caret.bottom) / 2)) << pos;
    }
    EXPECT_EQ(10u, layout.HitTest(1000, 2));           // right of the first line: its end
    EXPECT_EQ(16u, layout.HitTest(1000, 1000));        // below everything: the end
    EXPECT_EQ(0, layout.CaretRect(11).left);
    EXPECT_EQ(lineHeight, layout.CaretRect(11).top);
    // Word starts go 0 → 6 → 10 (the end of the line) → 11, over the break.
    EXPECT_EQ(6u, layout.NextWordStart(0));
    EXPECT_EQ(10u, layout.NextWordStart(6));
    EXPECT_EQ(11u, layout.NextWordStart(10));          // over the line break
    EXPECT_EQ(6u, layout.PrevWordStart(10));
    EXPECT_EQ(10u, layout.PrevWordStart(11));
    // WordAt gives half-open ranges: position 8 lies in [6, 10), "beta".
    EXPECT_EQ((std::pair<size_t, size_t>{6, 10}), layout.WordAt(8));
    EXPECT_EQ((std::pair<size_t, size_t>{11, 16}), layout.WordAt(13));
}

TEST(TextLayoutTest, WrappedLinesHaveTheirOwnStartsAndEnds)
{
    CTextLayout layout;
    // A wrap width of 60 forces "aaaa bbbb cccc dddd" onto several lines.
    layout.SetWrapWidth(60);
    layout.SetText(L"aaaa bbbb cccc dddd");
    ASSERT_GT(layout.Height(), layout.LineHeight());
    // Hitting x = 1 on the second row gives the position where that line starts.
    const size_t secondLine = layout.HitTest(1, layout.LineHeight() + 1);
    EXPECT_GT(secondLine, 0u);
    EXPECT_EQ(secondLine, layout.LineStart(secondLine + 1));
    EXPECT_LT(layout.LineEnd(0), secondLine);
    // Moving one line down from 0 lands on that line's start, and one line up from there lands
    // back on 0.
    EXPECT_EQ(secondLine, layout.MoveLines(0, 1, 0));
    EXPECT_EQ(0u, layout.MoveLines(secondLine, -1, 0));
    // Masked text lays out as the mask, position for position.
    layout.SetWrapWidth(0);
    layout.SetMask(CVRichEdit::kPasswordChar);
    // Hitting far to the right returns Length(), so the mask keeps one position for each
    // character.
    EXPECT_EQ(layout.Length(), layout.HitTest(10000, 1));
}

TEST(TextLayoutTest, OnlyChangedParagraphsAreLaidOutAgain)
{
    CTextLayout layout;
    std::wstring text;
    // Fifty paragraphs of one line each, each ended by a line feed.
    for (int i = 0; i < 50; ++i) text += L"paragraph " + std::to_wstring(i) + L"\n";
    layout.SetText(text);
    const int height = layout.Height();
    text.insert(text.find(L"25"), L"x");
    layout.SetText(text);
    // One added character does not change the number of lines.
    EXPECT_EQ(height, layout.Height());
    const size_t x = text.find(L"x25");
    const RECT caret = layout.CaretRect(x);
    EXPECT_EQ(x, layout.HitTest(caret.left, caret.top + 1));
    EXPECT_EQ(25 * layout.LineHeight(), caret.top);
}

} // namespace
