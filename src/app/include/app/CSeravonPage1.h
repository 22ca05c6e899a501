#pragma once
// The model list page: a picture and a line of text on the left, one row per
// catalogue entry on the right. Everything stays hidden until the list is set
// or the query has failed; after a failure the right side says so and offers
// "重试" (command CMD_RETRY_CATALOGUE), which the main container answers by
// asking again.

#include "support/jsondata/Data.h"
#include "ui/CVContainer.h"

namespace miniskin {
class CVButton;
class CVImage;
class CVListView;
class CVStatic;
}

class CSeravonPage1 : public miniskin::CVContainer {
public:
    // Where the list sits in the page, at 96 DPI: 30 from the top, its left
    // edge 500 left of the page's right edge, 480 wide, at most 450 high and
    // never below the page's bottom (less kListBottomGap).
    static constexpr int kListTop = 30;
    static constexpr int kListFromRight = 500;
    static constexpr int kListWidth = 480;
    static constexpr int kListMaxHeight = 450;
    static constexpr int kListBottomGap = 10;

    CSeravonPage1();
    // Makes the picture, the text, the list and the failure line (after Create).
    void CreateControls();
    // Shows the page's controls and one row per entry of list (replacing any rows).
    void SetList(const jsondata::Data& list);
    // The configuration query failed: "获取模型列表失败" and "重试" instead of the list.
    void ShowQueryFailed();
    // Back to the bare page while the query runs again.
    void HideQueryFailed();
    size_t RowCount() const { return m_rowCount; }
    miniskin::CVListView* List() const { return m_list; }

private:
    void ShowSide(bool show);
    void CreateFailureLine();

    miniskin::CVImage* m_picture = nullptr;
    miniskin::CVStatic* m_caption = nullptr;
    miniskin::CVListView* m_list = nullptr;
    miniskin::CVStatic* m_failed = nullptr;
    miniskin::CVButton* m_retry = nullptr;
    size_t m_rowCount = 0;
};
