/*
 * Builds the first wizard page: a picture with a caption on the left side, a model list placed by
 * its distance from the page's right edge, and a failure line with a retry button centred over the
 * list's column. CreateControls must run first, and it leaves every part hidden. SetList then
 * fills the list from a JSON array, one row per entry, and shows the list beside the side parts.
 * ShowQueryFailed instead hides the list and shows the failure line, and SetList hides that line
 * again.
 */
#include "app/CSeravonPage1.h"

#include "app/CLlmsListItem.h"
#include "app/WizardControls.h"
#include "app/WizardIds.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVImage.h"
#include "ui/CVListView.h"
#include "ui/CVStatic.h"

#include <algorithm>

using namespace miniskin;

namespace {

constexpr int kRowHeight = 80;
constexpr int kRowGap = 10;
// The failure line and its button, centred over the list's place.
constexpr int kFailedTop = 130;
constexpr int kRetryGap = 20;
constexpr int kRetryWidth = 100;
constexpr int kRetryHeight = 30;

} // namespace

CSeravonPage1::CSeravonPage1() = default;

void CSeravonPage1::CreateControls()
{
    SetId(wizard::ID_PAGE1);
    m_picture = new CVImage();
    m_picture->SetId(wizard::ID_PAGE1_PICTURE);
    m_picture->SetImage(L"ai.png");
    m_picture->Create(this, ScaleX(60), ScaleY(80), ScaleX(64), ScaleY(64));

    m_caption = wizard::AddLabel(this, L"助力AI人工智能", L"des_font", 0xFB6A50, wizard::ID_PAGE1_CAPTION);
    // Centres the caption in a 200-wide left column, 10 below the 64-high picture that starts at
    // 80: 80 + 64 + 10 = 154 before scaling.
    m_caption->MoveTo((ScaleX(200) - m_caption->Rect().Width()) / 2, ScaleY(80 + 64 + 10), false);

    // The list must end inside the page: a list taller than the page would
    // lose its last rows and the end of its scroll bar below the page's edge.
    const int top = ScaleY(kListTop);
    const int height = std::min(ScaleY(kListMaxHeight), m_rect.Height() - top - ScaleY(kListBottomGap));
    m_list = new CVListView();
    m_list->SetId(wizard::ID_MODEL_LIST);
    // std::max keeps the height at zero or above when the page is shorter than the list's top plus
    // its bottom gap.
    m_list->Create(this, m_rect.Width() - ScaleX(kListFromRight), top, ScaleX(kListWidth), std::max(0, height));

    CreateFailureLine();
    ShowSide(false);
    m_list->Show(false, false);
}

void CSeravonPage1::CreateFailureLine()
{
    // The horizontal centre of the list's column, relative to the page. The failure line and the
    // retry button are both centred on it.
    const int middle = m_rect.Width() - ScaleX(kListFromRight) + ScaleX(kListWidth) / 2;
    m_failed = wizard::AddLabel(this, L"获取模型列表失败", L"des_font", 0x333333, wizard::ID_PAGE1_FAILED);
    m_failed->MoveTo(middle - m_failed->Rect().Width() / 2, ScaleY(kFailedTop), false);
    m_retry = wizard::AddActionButton(this, L"重试", wizard::CMD_RETRY_CATALOGUE, L"bold_font_2", kRetryWidth,
                                      kRetryHeight);
    // Rect() is compared with m_rect.top, so subtracting it gives the page-relative y that MoveTo
    // takes, 20 below the failure line.
    m_retry->MoveTo(middle - m_retry->Rect().Width() / 2, m_failed->Rect().bottom - m_rect.top + ScaleY(kRetryGap),
                    false);
    m_failed->Show(false, false);
    m_retry->Show(false, false);
}

void CSeravonPage1::ShowSide(bool show)
{
    m_picture->Show(show, false);
    m_caption->Show(show, false);
}

void CSeravonPage1::SetList(const jsondata::Data& list)
{
    // Hides the failure line first, so a successful retry never shows it and the list at the same
    // time.
    HideQueryFailed();
    ShowSide(true);
    m_list->Show(true, false);
    // Clears earlier rows, so loading the list again does not add duplicates.
    m_list->RemoveAllItems();
    m_rowCount = list.Size();
    const int rowHeight = ScaleY(kRowHeight);
    for (size_t i = 0; i < list.Size(); ++i) {
        const jsondata::Data entry = list.GetAt(i);
        bool installed = false;
        // If an entry has no "installed" flag, it stays false.
        entry.GetBool("installed", &installed);
        // Row ids run on from kFirstRowId by entry index, so entry 3 gets kFirstRowId + 3.
        auto* row = new CLlmsListItem(wizard::kFirstRowId + int(i), m_list->RowWidthFor(nullptr), rowHeight, entry,
                                      installed);
        row->SetGap(ScaleY(kRowGap));
        m_list->AddItem(row);
    }
    // Lays out once, after every row is in.
    m_list->UpdateLayout();
    Invalidate();
}

void CSeravonPage1::ShowQueryFailed()
{
    m_list->Show(false, false);
    ShowSide(true);
    m_failed->Show(true, false);
    m_retry->Show(true, false);
    Invalidate();
}

void CSeravonPage1::HideQueryFailed()
{
    m_failed->Show(false, false);
    m_retry->Show(false, false);
    Invalidate();
}
