#pragma once
// One catalogue row of the model list: the model's label followed by the
// recommendation badge and the installed mark, its description below, and a
// flat button at the right end: "立即打开" (2039) for an installed model, else
// "一键安装" (2026). The button's command goes up with the row's catalogue
// "value" (a std::wstring* in lParam, valid during the call). A rounded border
// turns blue on hover.
//
// Texts end 10 pixels before the button: a longer label or description is
// cut with "…" and shows its whole text as a tooltip. An entry without a
// "label" shows its "value" instead.

#include "support/jsondata/Data.h"
#include "ui/CVListItem.h"

namespace miniskin {
class CVButton;
class CVImage;
class CVStatic;
}

class CLlmsListItem : public miniskin::CVListItem {
public:
    // width: the list's row width (the list sets it again when it lays the rows out).
    CLlmsListItem(int id, int width, int height, const jsondata::Data& entry, bool installed);

    void OnCreate() override;
    void Draw(miniskin::HDC dc, const miniskin::RECT* clip) override;
    void OnSize() override;
    miniskin::LRESULT SendNotify(miniskin::UINT msg, miniskin::WPARAM wParam, miniskin::LPARAM lParam) override;

    const std::wstring& Value() const { return m_value; }
    bool Installed() const { return m_installed; }
    miniskin::CVButton* Button() const { return m_button; }

private:
    void CreateButton();
    // Places every child for the row's current width.
    void Layout();
    // Width the badge and the installed mark take after the label, gaps included.
    int MarksWidth() const;

    jsondata::Data m_entry;
    std::wstring m_value;
    bool m_installed;
    miniskin::CVStatic* m_name = nullptr;
    miniskin::CVStatic* m_description = nullptr;
    miniskin::CVImage* m_badge = nullptr;
    miniskin::CVImage* m_installedMark = nullptr;
    miniskin::CVButton* m_button = nullptr;
};
