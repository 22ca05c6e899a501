#pragma once
// The model list page: a picture and a line of text on the left, one row per
// catalogue entry on the right. Everything stays hidden until the list is set.

#include "support/jsondata/Data.h"
#include "ui/CVContainer.h"

namespace miniskin {
class CVImage;
class CVListView;
class CVStatic;
}

class CSeravonPage1 : public miniskin::CVContainer {
public:
    CSeravonPage1();
    // Makes the picture, the text and the list (after Create).
    void CreateControls();
    // Shows the page's controls and one row per entry of list.
    void SetList(const jsondata::Data& list);
    size_t RowCount() const { return m_rowCount; }

private:
    miniskin::CVImage* m_picture = nullptr;
    miniskin::CVStatic* m_caption = nullptr;
    miniskin::CVListView* m_list = nullptr;
    size_t m_rowCount = 0;
};
