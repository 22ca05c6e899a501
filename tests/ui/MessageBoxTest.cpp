// The message box: layout and texts of each kind, its heading, where long
// texts break, the results of its buttons, of Enter, Esc, of keys on a button
// the keyboard focused and of closing,
// driven through the window's own mouse and key messages inside the dialog's
// modal loop; and the close button's picture, drawn at its size.

#include "ui/CAppSkin.h"
#include "ui/CMessageBoxContainer.h"
#include "ui/CFocusNavigator.h"
#include "ui/CMessageBoxDlg.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinImage.h"
#include "ui/CSkinMgr.h"
#include "ui/CVButton.h"
#include "ui/CVImage.h"
#include "ui/CVStatic.h"
#include "ui/CWinCloseBtn.h"
#include "ui/CWindowSystem.h"
#include "platform/EventLoop.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace miniskin;
using miniwnd::CWindowSystem;

namespace {

// Every box is 400 by 200, and every expected rectangle below assumes this size at 96 DPI.
constexpr int kWidth = 400;
constexpr int kHeight = 200;

// Looks only at the root's direct children, in their order. The tests rely on this order: the
// title is always the first static.
template <typename T>
std::vector<T*> ChildrenOf(CVContainer* root)
{
    std::vector<T*> found;
    for (CVWndBase* child : root->Children())
        if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
    return found;
}

void Click(HWND hwnd, const RECT& r)
{
    // The centre of r in window coordinates. The mouse moves there first so hover tracking sees
    // the point, then presses and releases.
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    platform::SendMessage(hwnd, WM_MOUSEMOVE, 0, at);
    platform::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    platform::SendMessage(hwnd, WM_LBUTTONUP, 0, at);
}

class MessageBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // 96 DPI is forced so that pixel rectangles do not depend on the screen. The skin is
        // loaded once from the source tree for the whole suite.
        CScreenDpi::Force(96);
        CAppSkin::Setup(SV_SOURCE_DIR L"/skin");
    }
    // Runs the box modally; act is called once from inside its loop.
    int Run(CMessageBoxDlg& box, std::function<void(CMessageBoxDlg&)> act)
    {
        // DoModal does not return until the box closes, so act is stored for a 10 ms timer that
        // fires inside the modal loop. The callback kills its timer and moves s_act out before
        // calling it, so act runs at most once.
        s_act = [&box, act] { act(box); };
        const platform::UINT_PTR timer = platform::SetTimer(nullptr, 0, 10, [](HWND, UINT, platform::UINT_PTR id, DWORD) {
            platform::KillTimer(nullptr, id);
            auto run = std::move(s_act);
            s_act = nullptr;
            if (run) run();
        });
        EXPECT_NE(0u, timer);
        return box.DoModal(nullptr, L"提示", kWidth, kHeight, false);
    }
    static CVButton* ButtonWithId(CMessageBoxDlg& box, int id)
    {
        // Returns nullptr when no direct child button has the id.
        for (CVButton* b : ChildrenOf<CVButton>(box.Root()))
            if (b->Id() == id) return b;
        return nullptr;
    }
    // Static because the timer callback is a lambda without captures and can reach only static
    // state.
    static inline std::function<void()> s_act;
};

TEST_F(MessageBoxTest, EachKindLaysOutItsIconTextAndButtons)
{
    struct Case {
        int kind;
        const wchar_t* icon;
        RECT iconRect;
        int textX;
        std::vector<std::wstring> buttons;
        std::vector<RECT> buttonRects;
        std::vector<COLORREF> fills;
    } cases[] = {
        {0, L"warn_icon.png", {50, 68, 98, 116}, 107, {L"退出", L"取消"}, {{218, 145, 294, 175}, {304, 145, 379, 175}}, {0xF5F5F5, 0xF5F5F5}},
        {1, L"info_icon.png", {40, 68, 88, 116}, 97, {L"确认"}, {{314, 160, 390, 190}}, {0xFAFAFA}},
        {3, L"info_icon.png", {40, 68, 72, 100}, 97, {L"知道了"}, {{314, 160, 390, 190}}, {0xE6E6E6}},
        {7, nullptr, {}, 0, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CMessageBoxDlg box(c.kind, L"确定要退出吗？");
        // Create alone lays the box out without entering the modal loop; DestroyWindow closes it
        // at the end of each case.
        ASSERT_TRUE(box.Create(0, L"GPUISkin", L"提示", CVirSkinMainDlg::kDialogStyle, 0, 0, kWidth, kHeight, nullptr));
        CVContainer* root = box.Root();

        std::vector<CVStatic*> statics = ChildrenOf<CVStatic>(root);
        ASSERT_FALSE(statics.empty());
        EXPECT_EQ(L"提示", statics[0]->Text());   // the dialog's title
        EXPECT_EQ((RECT{20, 15, 236, 35}), statics[0]->Rect());
        EXPECT_EQ(0x333333u, statics[0]->TextColour());

        std::vector<CWinCloseBtn*> close = ChildrenOf<CWinCloseBtn>(root);
        ASSERT_EQ(1u, close.size());
        EXPECT_EQ(int(SC_CLOSE), close[0]->Id());
        EXPECT_EQ((RECT{350, 5, 398, 38}), close[0]->Rect());
        EXPECT_EQ(IDC_ARROW, close[0]->GetCursor());

        std::vector<CVImage*> icons = ChildrenOf<CVImage>(root);
        std::vector<CVButton*> buttons = ChildrenOf<CVButton>(root);
        if (!c.icon) {
            EXPECT_TRUE(icons.empty());
            EXPECT_TRUE(buttons.empty());
            EXPECT_EQ(1u, statics.size());
            continue;
        }
        ASSERT_EQ(1u, icons.size());
        EXPECT_EQ(CSkinMgr::GetInstance()->GetImage(c.icon), icons[0]->Image());
        EXPECT_EQ(c.iconRect, icons[0]->Rect());
        ASSERT_EQ(2u, statics.size());
        EXPECT_EQ(L"确定要退出吗？", statics[1]->Text());
        EXPECT_EQ((RECT{c.textX, 84, c.textX + 250, 100}), statics[1]->Rect());

        ASSERT_EQ(c.buttons.size(), buttons.size());
        for (size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(c.buttons[i], buttons[i]->Text());
            EXPECT_EQ(c.buttonRects[i], buttons[i]->Rect());
            // Buttons are numbered from 3025 in the order they appear.
            EXPECT_EQ(int(3025 + i), buttons[i]->Id());
            EXPECT_TRUE(buttons[i]->IsFlat());
            EXPECT_EQ(IDC_HAND, buttons[i]->GetCursor());
            EXPECT_EQ(CSkinMgr::GetInstance()->GetFont(L"bold_font"), buttons[i]->Font());
        }
        box.DestroyWindow();
    }
}

TEST_F(MessageBoxTest, TheHeadingIsTheTitleAndTheClosingConfirmationsWithoutOne)
{
    struct Case {
        const wchar_t* title;
        const wchar_t* heading;
    } cases[] = {{L"提示", L"提示"}, {L"退出 - 提示", L"退出 - 提示"}, {L"", L"退出 - 提示"}};
    for (const Case& c : cases) {
        CMessageBoxDlg box(1, L"磁盘空间不足");
        ASSERT_TRUE(box.Create(0, L"GPUISkin", c.title, CVirSkinMainDlg::kDialogStyle, 0, 0, kWidth, kHeight, nullptr));
        EXPECT_EQ(c.heading, ChildrenOf<CVStatic>(box.Root()).at(0)->Text());
        box.DestroyWindow();
    }
}

TEST_F(MessageBoxTest, LongTextsBreakAfterEighteenCharacters)
{
    struct Case {
        std::wstring text;
        std::vector<std::wstring> lines;
        std::vector<int> tops;
    } cases[] = {
        {L"一二三四五六七八九十一二三四五六七", {L"一二三四五六七八九十一二三四五六七"}, {84}},
        {L"一二三四五六七八九十一二三四五六七八", {L"一二三四五六七八九十一二三四五六七八", L""}, {77, 94}},
        {L"一二三四五六七八九十一二三四五六七八九十", {L"一二三四五六七八九十一二三四五六七八", L"九十"}, {77, 94}},
        // Closing punctuation stays with the line it closes.
        {L"一二三四五六七八九十一二三四五六七八。九十", {L"一二三四五六七八九十一二三四五六七八。", L"九十"}, {77, 94}},
        {L"一二三四五六七八九十一二三四五六七八）。九", {L"一二三四五六七八九十一二三四五六七八）。", L"九"}, {77, 94}},
        // A path breaks after a separator, never inside a name.
        {L"无法创建下载目录：/home/someone/SvAssistant/download/",
         {L"无法创建下载目录：/home/", L"someone/SvAssistant/download/"}, {77, 94}},
        {L"无法写入安装目录：D:\\Apps\\SvAssistant\\", {L"无法写入安装目录：D:\\Apps\\", L"SvAssistant\\"}, {77, 94}},
        // A Latin word moves to the second line whole.
        {L"一二三四五六七八九十一二三四五六Ollama失败", {L"一二三四五六七八九十一二三四五六", L"Ollama失败"}, {77, 94}},
    };
    for (const Case& c : cases) {
        CMessageBoxDlg box(1, c.text);
        ASSERT_TRUE(box.Create(0, L"GPUISkin", L"提示", CVirSkinMainDlg::kDialogStyle, 0, 0, kWidth, kHeight, nullptr));
        std::vector<CVStatic*> statics = ChildrenOf<CVStatic>(box.Root());
        // One static for the title, then one for each line.
        ASSERT_EQ(1 + c.lines.size(), statics.size());
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(c.lines[i], statics[i + 1]->Text());
            EXPECT_EQ(c.tops[i], statics[i + 1]->Rect().top);
        }
        box.DestroyWindow();
    }
}

TEST_F(MessageBoxTest, ButtonsEnterAndClosingGiveTheirResults)
{
    using Act = std::function<void(CMessageBoxDlg&)>;
    auto clickId = [](int id) -> Act {
        return [id](CMessageBoxDlg& box) {
            CVButton* button = ButtonWithId(box, id);
            ASSERT_NE(nullptr, button);
            Click(box.GetHwnd(), button->Rect());
        };
    };
    auto closeButton = [](CMessageBoxDlg& box) {
        std::vector<CWinCloseBtn*> close = ChildrenOf<CWinCloseBtn>(box.Root());
        ASSERT_EQ(1u, close.size());
        Click(box.GetHwnd(), close[0]->Rect());
    };
    auto windowClose = [](CMessageBoxDlg& box) { platform::PostMessage(box.GetHwnd(), platform::WM_CLOSE, 0, 0); };
    auto enter = [](CMessageBoxDlg& box) { platform::SendMessage(box.GetHwnd(), WM_KEYDOWN, VK_RETURN, 0); };
    auto escape = [](CMessageBoxDlg& box) { platform::SendMessage(box.GetHwnd(), WM_KEYDOWN, VK_ESCAPE, 0); };
    // Tab until the control with id has the focus, then Enter or Space: the
    // focused button is pressed, not the box's default.
    auto tabTo = [](int id, bool space) -> Act {
        return [id, space](CMessageBoxDlg& box) {
            // Presses Tab up to ten times until the control with id has the focus. The asserts
            // after the loop fail the case if it never gets there.
            for (int i = 0; i < 10 && !(CFocusNavigator::FocusedControl(box.Root()) &&
                                        CFocusNavigator::FocusedControl(box.Root())->Id() == id);
                 ++i)
                platform::SendMessage(box.GetHwnd(), WM_KEYDOWN, VK_TAB, 0);
            ASSERT_TRUE(CFocusNavigator::FocusedControl(box.Root()));
            ASSERT_EQ(id, CFocusNavigator::FocusedControl(box.Root())->Id());
            if (space)
                platform::SendMessage(box.GetHwnd(), WM_CHAR, L' ', 0);
            else
                platform::SendMessage(box.GetHwnd(), WM_KEYDOWN, VK_RETURN, 0);
        };
    };
    // Enter leaves a kind-3 box open; closing it afterwards gives 2.
    auto enterThenClose = [&](CMessageBoxDlg& box) {
        enter(box);
        EXPECT_TRUE(platform::IsWindow(box.GetHwnd()));
        windowClose(box);
    };
    struct Case {
        int kind;
        const char* action;
        Act act;
        int result;
    } cases[] = {
        {0, "click 退出", clickId(3025), 1},   {0, "click 取消", clickId(3026), 0},
        {1, "click 确认", clickId(3025), 1},   {3, "click 知道了", clickId(3025), 1},
        {0, "close button", closeButton, 2},  {1, "WM_CLOSE", windowClose, 2},
        {0, "Enter", enter, 0},               {1, "Enter", enter, 1},
        {3, "Enter", enterThenClose, 2},      {0, "Esc", escape, 2},
        {1, "Esc", escape, 2},                {3, "Esc", escape, 2},
        {0, "Tab to 退出, Enter", tabTo(3025, false), 1},
        {0, "Tab to 取消, Enter", tabTo(3026, false), 0},
        {0, "Tab to 退出, Space", tabTo(3025, true), 1},
        {1, "Tab to 确认, Enter", tabTo(3025, false), 1},
        {1, "Tab to the close button, Enter", tabTo(int(SC_CLOSE), false), 2},
    };
    for (const Case& c : cases) {
        CMessageBoxDlg box(c.kind, L"确定要退出吗？");
        EXPECT_EQ(c.result, Run(box, c.act)) << "kind " << c.kind << ", " << c.action;
        // Whatever the action, the window is gone once DoModal returns.
        EXPECT_FALSE(platform::IsWindow(box.GetHwnd()));
    }
}

TEST_F(MessageBoxTest, CloseButtonShowsTheHoverImageWhileHovered)
{
    CMessageBoxDlg box(1, L"提示");
    ASSERT_TRUE(box.Create(0, L"GPUISkin", L"提示", CVirSkinMainDlg::kDialogStyle, 0, 0, kWidth, kHeight, nullptr));
    CWinCloseBtn* close = ChildrenOf<CWinCloseBtn>(box.Root()).at(0);
    CSkinImage* normal = CSkinMgr::GetInstance()->GetImage(L"win_close.png");
    CSkinImage* hover = CSkinMgr::GetInstance()->GetImage(L"win_close_hover.png");
    EXPECT_EQ(normal, close->Image());
    const RECT r = close->Rect();
    platform::SendMessage(box.GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 5, r.top + 5));
    EXPECT_EQ(hover, close->Image());
    // (10, 150) is well away from the close button, so the normal image comes back.
    platform::SendMessage(box.GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 150));
    EXPECT_EQ(normal, close->Image());
    box.DestroyWindow();
}

// Pixels of a rectangle that are clearly darker than the white they lie on.
int InkIn(cairo_surface_t* s, const RECT& r)
{
    cairo_surface_flush(s);
    int ink = 0;
    // Only red, green and blue are compared; alpha is ignored. This is why both surfaces are
    // painted white before anything is drawn on them.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t p = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x];
            if (((p >> 16) & 0xFF) < 200 && ((p >> 8) & 0xFF) < 200 && (p & 0xFF) < 200) ++ink;
        }
    return ink;
}

TEST_F(MessageBoxTest, CloseButtonDrawsItsPictureAtItsOwnSize)
{
    // The picture's cross on white, as it is.
    CSkinImage* picture = CSkinMgr::GetInstance()->GetImage(L"win_close.png");
    ASSERT_TRUE(picture->IsLoaded());
    cairo_surface_t* own = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture->Width(), picture->Height());
    cairo_t* cr = cairo_create(own);
    // The white fill keeps the uncovered pixels from counting as dark.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    picture->DrawCellAt(cr, 0, 0, 0, 0);
    cairo_destroy(cr);
    const int expected = InkIn(own, RECT{0, 0, picture->Width(), picture->Height()});
    cairo_surface_destroy(own);
    // More than 20 dark pixels, so a picture drawn at a quarter of its size could not match the
    // count.
    ASSERT_GT(expected, 20);

    CMessageBoxDlg box(1, L"提示");
    ASSERT_TRUE(box.Create(0, L"GPUISkin", L"提示", CVirSkinMainDlg::kDialogStyle, 0, 0, kWidth, kHeight, nullptr));
    // The button, without the window's border and shadow it reaches over.
    const RECT button = ChildrenOf<CWinCloseBtn>(box.Root()).at(0)->Rect();
    RECT inside;
    // The button's rectangle is trimmed to the part inside the 8-pixel frame, so the border and
    // shadow add no dark pixels.
    ASSERT_TRUE(IntersectRect(inside, button, RECT{8, 8, kWidth - 8, kHeight - 8}));
    EXPECT_EQ(expected, InkIn(box.RenderAll(), inside));   // not a quarter of it, as in a 16-pixel square
    box.DestroyWindow();
}

} // namespace
