#include "app/CSeravonPage1.h"

#include "app/CLlmsListItem.h"
#include "app/WizardIds.h"
#include "ui/CScreenDpi.h"
#include "ui/CVListView.h"
#include "ui/CSkinMgr.h"
#include "ui/CVImage.h"
#include "ui/CVStatic.h"

using namespace miniskin;

CSeravonPage1::CSeravonPage1() = default;

void CSeravonPage1::CreateControls()
{
    SetId(wizard::ID_PAGE1);
    m_picture = new CVImage();
    m_picture->SetId(wizard::ID_PAGE1_PICTURE);
    m_picture->SetImage(L"ai.png");
    m_picture->Create(this, ScaleX(60), ScaleY(80), ScaleX(64), ScaleY(64));
    m_picture->Show(false, false);

    m_caption = new CVStatic(L"助力AI人工智能", wizard::ID_PAGE1_CAPTION);
    m_caption->SetFont(CSkinMgr::GetInstance()->GetFont(L"des_font"));
    m_caption->SetTextColour(0xFB6A50);
    m_caption->Create(this, 0, ScaleY(80 + 64 + 10), 0, 0);
    m_caption->AutoSize(-1, false);
    m_caption->MoveTo((ScaleX(200) - m_caption->Rect().Width()) / 2, ScaleY(80 + 64 + 10), false);
    m_caption->Show(false, false);

    m_list = new CVListView();
    m_list->SetId(wizard::ID_MODEL_LIST);
    m_list->Create(this, m_rect.Width() - ScaleX(500), ScaleY(30), ScaleX(480), ScaleY(450));
    m_list->Show(false, false);
}

void CSeravonPage1::SetList(const jsondata::Data& list)
{
    m_picture->Show(true, false);
    m_caption->Show(true, false);
    m_list->Show(true, false);
    m_rowCount = list.Size();
    const int rowHeight = ScaleY(80);
    for (size_t i = 0; i < list.Size(); ++i) {
        const jsondata::Data entry = list.GetAt(i);
        bool installed = false;
        entry.GetBool("installed", &installed);
        auto* row = new CLlmsListItem(wizard::kFirstRowId + int(i), m_list->RowWidthFor(nullptr), rowHeight, entry,
                                      installed);
        row->SetGap(ScaleY(10));
        m_list->AddItem(row);
    }
    m_list->UpdateLayout();
    Invalidate();
}
