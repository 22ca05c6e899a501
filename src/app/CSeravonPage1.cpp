#include "app/CSeravonPage1.h"

#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVImage.h"
#include "ui/CVStatic.h"

using namespace miniskin;

CSeravonPage1::CSeravonPage1() = default;

void CSeravonPage1::CreateControls()
{
    m_picture = new CVImage();
    m_picture->SetImage(L"ai.png");
    m_picture->Create(this, ScaleX(60), ScaleY(80), ScaleX(64), ScaleY(64));
    m_picture->Show(false, false);

    m_caption = new CVStatic(L"助力AI人工智能");
    m_caption->SetFont(CSkinMgr::GetInstance()->GetFont(L"des_font"));
    m_caption->SetTextColour(0xFB6A50);
    m_caption->Create(this, 0, ScaleY(80 + 64 + 10), 0, 0);
    m_caption->AutoSize(-1, false);
    m_caption->MoveTo((ScaleX(200) - m_caption->Rect().Width()) / 2, ScaleY(80 + 64 + 10), false);
    m_caption->Show(false, false);
}

void CSeravonPage1::SetList(const jsondata::Data& list)
{
    m_picture->Show(true, false);
    m_caption->Show(true, false);
    m_rowCount = list.Size();
    Invalidate();
}
