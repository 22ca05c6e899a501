#pragma once
// One catalogue row of the model list: the model's label (with the
// recommendation badge), its description, the installed mark and a flat
// button: "立即打开" (2039) for an installed model, else "一键安装" (2026). The
// button's command goes up with the row's catalogue "value" (a std::wstring*
// in lParam, valid during the call). A rounded border turns blue on hover.

#include "support/jsondata/Data.h"
#include "ui/CVListItem.h"

namespace miniskin {
class CVButton;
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
    jsondata::Data m_entry;
    std::wstring m_value;
    bool m_installed;
    miniskin::CVButton* m_button = nullptr;
};
