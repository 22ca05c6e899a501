/*
 * Builds the gallery window and its root container. CGalleryWindow creates a CGalleryContainer as
 * its root, and OnCreate lays out the sections from top to bottom: a header band, pictures and
 * state strips, image buttons, text styles, the long list, edit fields, the controls band and
 * finally the status line. Coordinates are given at 96 DPI and scaled, and each child gets a fixed
 * id. The band's id 1 is how OnSize finds it again, and every WM_COMMAND that reaches the root is
 * shown as "点击: <id>" in the status line. The window registers the "gallery" skin style, quits the
 * event loop when destroyed, and runs a one-shot hook after its first visible paint.
 */
#include "CGalleryWindow.h"

#include "CGalleryControls.h"

#include "CGalleryList.h"

#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVImage.h"
#include "ui/CVImgButton.h"
#include "ui/CVRichEdit.h"
#include "ui/CVStatic.h"
#include "ui/CWindowSystem.h"
#include "platform/EventLoop.h"

#include <string>

namespace svgallery {

using namespace miniskin;

namespace {

constexpr int kBandTop = 44;
constexpr int kBandHeight = 180;
constexpr COLORREF kAccent = 0xFB6A50;

// The label is created at 0×0 and then AutoSize fits it to its text. Only x and y are scaled here.
CVStatic* AddText(CVContainer* parent, const wchar_t* style, const std::wstring& text, int x, int y, int id = 0)
{
    auto* label = new CVStatic(text, id);
    label->ApplyStyle(CSkinMgr::GetInstance()->GetStaticStyle(style));
    label->Create(parent, ScaleX(x), ScaleY(y), 0, 0);
    label->AutoSize(-1, false);
    return label;
}

CVImage* AddPicture(CVContainer* parent, const wchar_t* name, int x, int y)
{
    auto* picture = new CVImage();
    picture->SetImage(name);
    CSkinImage* image = picture->Image();
    // The size comes from the image's cell, which is already in device pixels, so it is not
    // scaled. A missing image gives a 0×0 picture.
    picture->Create(parent, ScaleX(x), ScaleY(y), image ? image->CellWidth() : 0, image ? image->CellHeight() : 0);
    return picture;
}

// One cell of a state strip at its natural size (pictures always show the first cell).
class CStateCell : public CVWndBase {
public:
    // The image is loaded as a strip of cols cells, and m_col picks which cell this instance
    // draws.
    CStateCell(const wchar_t* name, int cols, int col) : m_image(CSkinMgr::GetInstance()->GetImage(name, cols)), m_col(col) {}
    void Draw(HDC dc, const RECT*) override { m_image->DrawCellAt(dc, m_rect.left, m_rect.top, 0, m_col); }
    // Returning HTTRANSPARENT lets mouse hits pass through the cell to whatever lies beneath it.
    int NcHitTest(POINT) override { return HTTRANSPARENT; }
    CSkinImage* Image() const { return m_image; }

private:
    CSkinImage* m_image;
    int m_col;
};

// id is taken by reference so that numbering carries on across calls. In AddIcons the icons leave
// it at 19, so the checkbox cells take ids 19 to 26 and the radio box cells take 27 to 34.
void AddStateCells(CVContainer* parent, const wchar_t* name, int x, int y, int& id)
{
    for (int col = 0; col < 8; ++col) {
        auto* cell = new CStateCell(name, 8, col);
        cell->Create(parent, ScaleX(x + col * 22), ScaleY(y), cell->Image()->CellWidth(), cell->Image()->CellHeight());
        cell->SetId(id++);
    }
}

} // namespace

CGalleryContainer::CGalleryContainer() : CVirSkinMainContainer(L"gallery") {}

void CGalleryContainer::OnCreate()
{
    // The base OnCreate runs first so that m_rect already holds the root's size when the band's
    // width is computed from it.
    CVirSkinMainContainer::OnCreate();
    auto* band = new CVImage();
    band->SetImage(L"bg.png");
    // The band spans the root's width minus 4 scaled pixels on each side. OnSize keeps that width
    // when the window is resized.
    band->Create(this, ScaleX(4), ScaleY(kBandTop), m_rect.Width() - ScaleX(8), ScaleY(kBandHeight));
    band->SetId(1);
    AddPicture(this, L"seravon.png", 24, 60)->SetId(2);
    AddPicture(this, L"computer.png", 570, 64)->SetId(3);
    CVStatic* name = AddText(this, L"static", L"SV模型管家", 260, 84, 4);
    name->SetFont(CSkinMgr::GetInstance()->GetFont(L"big_font_2"));
    name->SetTextColour(0x333333);
    name->AutoSize(-1, false);
    int id = 5;
    for (const wchar_t* line : {L"数据安全 · 离线使用", L"算力优化 · 更新便捷"}) {
        // The two lines get ids 5 and 6 and are placed at y 136 and 166, 30 units apart.
        CVStatic* points = AddText(this, L"static", line, 260, 136 + (id - 5) * 30, id);
        points->SetFont(CSkinMgr::GetInstance()->GetFont(L"des_font"));
        points->SetTextColour(kAccent);
        points->AutoSize(-1, false);
        ++id;
    }
    AddIcons(240);
    AddButtons(360);
    AddTexts(470);
    AddListSection(540, 360);
    AddEdits();
    AddControlsBand(640);
    // m_status is set last. Until then SendNotify passes WM_COMMAND on to the base container
    // instead of writing to the status line.
    m_status = AddText(this, L"static_gray", L"点击一个按钮", 24, 850, 9000);
}

void CGalleryContainer::AddIcons(int y)
{
    AddText(this, L"static_title", L"图片", 24, y, 10);
    AddPicture(this, L"ai.png", 24, y + 30)->SetId(11);
    const wchar_t* icons[] = {L"success.png", L"help.png", L"service.png", L"installed.png", L"recommand.png",
                              L"warn_icon.png", L"info_icon.png"};
    int x = 110;
    int id = 12;
    for (const wchar_t* icon : icons) {
        CVImage* picture = AddPicture(this, icon, x, y + 50);
        picture->SetId(id++);
        // Rect() is in device pixels, but AddPicture scales x again, so the width is converted
        // back to 96 DPI. At 192 DPI a 64-pixel icon counts as 32, and x moves on by 48.
        x += picture->Rect().Width() * 96 / CScreenDpi::LogPixelsX() + 16;
    }
    x += 20;
    AddStateCells(this, L"checkbox.png", x, y + 52, id);
    AddStateCells(this, L"radiobox.png", x, y + 76, id);
}

void CGalleryContainer::AddButtons(int y)
{
    AddText(this, L"static_title", L"按钮", 24, y, 40);
    struct Strip {
        const wchar_t* image;
        int states;
    } strips[] = {{L"sys_close.png", 3}, {L"sys_min.png", 3}, {L"sys_max.png", 3}, {L"sys_restore.png", 3},
                  {L"win_close.png", 1}, {L"win_close_hover.png", 1}};
    int x = 24;
    // The six strips get ids 3001 to 3006, and the disabled button after the loop takes 3007.
    // Buttons are placed 48 units apart.
    int id = 3001;
    for (const Strip& strip : strips) {
        auto* button = new CVImgButton(id++);
        button->SetImage(strip.image, strip.states);
        // The tooltip shows the button's image file name.
        button->SetTipText(strip.image);
        button->SetCursor(IDC_HAND);
        CSkinImage* image = button->Image();
        button->Create(this, ScaleX(x), ScaleY(y + 36), image->CellWidth(), image->CellHeight());
        x += 48;
    }
    // This uses the same strip as the first button, so the enabled and disabled looks can be
    // compared side by side.
    auto* disabled = new CVImgButton(id);
    disabled->SetImage(L"sys_close.png", 3);
    disabled->Create(this, ScaleX(x), ScaleY(y + 36), disabled->Image()->CellWidth(), disabled->Image()->CellHeight());
    disabled->Enable(false, false);
}

void CGalleryContainer::AddControlsBand(int y)
{
    auto* band = new CGalleryControls();
    // The controls band starts at x 0 and takes the root's full width in device pixels, with only
    // its height scaled.
    band->Create(this, 0, ScaleY(y), m_rect.Width(), ScaleY(CGalleryControls::kHeight));
}

void CGalleryContainer::AddListSection(int x, int y)
{
    AddText(this, L"static_title", L"长列表", x, y, 90);
    // The list sits 30 units below its title, at 216×240 before scaling.
    AddLongList(this, x, y + 30, 216, 240);
}

void CGalleryContainer::AddTexts(int y)
{
    AddText(this, L"static_title", L"文字样式", 24, y, 50);
    const wchar_t* styles[] = {L"static", L"static_gray", L"link_text", L"text_black", L"text_menu", L"static_bold"};
    int x = 24;
    int id = 51;
    for (const wchar_t* style : styles) {
        CVStatic* label = AddText(this, style, style, x, y + 36, id++);
        // The width is converted back to 96 DPI in the same way as the icons, with a 24-unit gap.
        x += label->Rect().Width() * 96 / CScreenDpi::LogPixelsX() + 24;
    }
    auto* swatch = new CVImage();
    // An alpha of 0xFF is ORed above the COLORREF so that the swatch's colour is fully opaque.
    swatch->SetBackColour(0xFF000000 | kAccent);
    swatch->Create(this, ScaleX(24), ScaleY(y + 80), ScaleX(220), ScaleY(44));
    swatch->SetId(60);
    // This label is placed inside the swatch, which spans x 24 to 244 and y+80 to y+124, so the
    // white text is drawn over it.
    AddText(this, L"text_white", L"text_white", 36, y + 84, 61);
    CVStatic* disabled = AddText(this, L"static", L"已禁用的文字", 280, y + 92, 62);
    disabled->Enable(false, false);
}

// Text fields: one line with a cue, a password and digits only in a row under
// the buttons, several lines beside the disabled text.
void CGalleryContainer::AddEdits()
{
    // Each entry holds one edit's id, its edit style bits, its cue text, its 96-DPI rectangle, and
    // whether it accepts digits only.
    struct Field {
        int id;
        DWORD options;
        const wchar_t* cue;
        int x, y, width, height;
        bool digits;
    } fields[] = {
        {7001, 0, L"请输入名称", 24, 426, 150, 28, false},
        {7002, ES_PASSWORD, L"请输入密码", 184, 426, 150, 28, false},
        {7003, 0, L"只能输入数字", 344, 426, 150, 28, true},
        {7004, ES_MULTILINE, L"", 376, 546, 150, 86, false},
    };
    for (const Field& f : fields) {
        auto* edit = new CVRichEdit(f.id, f.options);
        edit->SetCueText(f.cue);
        edit->SetDigitsOnly(f.digits);
        edit->Create(this, ScaleX(f.x), ScaleY(f.y), ScaleX(f.width), ScaleY(f.height));
        edit->SetFont(CSkinMgr::GetInstance()->GetFont(L"normal_font"));
        edit->SetTextColor(0x333333);
        // The multi-line field gets two sample paragraphs. The other fields start with their cue
        // text as their content.
        edit->SetText(f.options & ES_MULTILINE ? L"多行文本框：长的段落会按词换行。\nA second paragraph wraps by words." : f.cue);
    }
}

void CGalleryContainer::OnSize()
{
    CVirSkinMainContainer::OnSize();
    // Only the band's width follows the window, while its height stays at kBandHeight. The null
    // check covers the case where id 1 is not found.
    if (CVWndBase* band = FindChild(1)) band->SetSize(m_rect.Width() - ScaleX(8), ScaleY(kBandHeight), false);
}

LRESULT CGalleryContainer::SendNotify(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // LOWORD carries the id, which covers every id used here, including row ids up to 10999.
    // Anything else, or any click before the status line exists, goes to the base container.
    if (msg == WM_COMMAND && m_status) {
        m_status->SetText(L"点击: " + std::to_wstring(LOWORD(wParam)), true);
        m_status->AutoSize(-1, true);
        return 0;
    }
    return CVirSkinMainContainer::SendNotify(msg, wParam, lParam);
}

void CGalleryContainer::Draw(HDC dc, const RECT* clip) { CVirSkinMainContainer::Draw(dc, clip); }

BEGIN_MSG_MAP(CGalleryWindow, CVirSkinMainWnd)
ON_MESSAGE(platform::WM_DESTROY, OnGalleryDestroy)
ON_MESSAGE(WM_PAINT, OnGalleryPaint)
END_MSG_MAP()

CGalleryWindow::CGalleryWindow(FirstFrameHook onFirstFrame) : CVirSkinMainWnd(false), m_onFirstFrame(std::move(onFirstFrame)) {}

CVContainer* CGalleryWindow::CreateRoot() { return new CGalleryContainer(); }

void CGalleryWindow::AddSkinStyle()
{
    auto style = std::make_unique<WindowStyle>();
    style->titleFont = L"title_font";
    style->activeTitleColour = 0x333333;
    style->inactiveTitleColour = 0x999999;
    style->background = L"view_bg.png";
    style->backgroundMargins = RECT{20, 20, 20, 20};
    // The resize border is 4 scaled pixels on every side, while backgroundMargins is kept
    // unscaled.
    style->resizeBorder = RECT{ScaleX(4), ScaleY(4), ScaleX(4), ScaleY(4)};
    style->iconX = ScaleX(12);
    style->iconY = ScaleY(8);
    style->buttonsRight = -ScaleX(8);
    style->buttonsTop = ScaleY(6);
    style->closeImage = L"sys_close.png";
    style->closeStates = 3;
    style->minImage = L"sys_min.png";
    style->minStates = 3;
    style->maxImage = L"sys_max.png";
    style->maxStates = 3;
    style->restoreImage = L"sys_restore.png";
    style->restoreStates = 3;
    // The style is registered under "gallery", the same name the container passes to its base
    // constructor, so this has to be called before the window is created.
    CSkinMgr::GetInstance()->AddWindowStyle(L"gallery", std::move(style));
}

LRESULT CGalleryWindow::OnGalleryDestroy(WPARAM wParam, LPARAM lParam)
{
    OnDestroy(wParam, lParam);
    // Posting quit makes RunMessageLoop in main return 0 once the base destroy handling has run.
    platform::PostQuitMessage(0);
    return 0;
}

LRESULT CGalleryWindow::OnGalleryPaint(WPARAM wParam, LPARAM lParam)
{
    OnPaint(wParam, lParam);
    // The hook fires only after the base paint has run, at least one paint has been counted, and
    // the window is visible. It is moved out and cleared before it is called, so a paint that
    // happens during the hook cannot run it a second time.
    if (m_onFirstFrame && PaintCount() > 0 && miniwnd::CWindowSystem::IsWindowVisible(m_hwnd)) {
        FirstFrameHook hook = std::move(m_onFirstFrame);
        m_onFirstFrame = nullptr;
        hook();
    }
    return 0;
}

} // namespace svgallery
