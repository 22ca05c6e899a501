#pragma once
// The text field: a windowless control over our own text engine. The text,
// selection, composition and undo list live in CTextEditModel; layout, caret
// geometry and hit testing in CTextLayout; this control routes the tree's
// events to them, paints, drives the host window's caret and tells the page.
//
// Options (edit-style bits): ES_MULTILINE wraps words and fills the control's
// height (otherwise one vertically centred line that scrolls sideways),
// ES_PASSWORD shows U+25CF for every character and offers no menu,
// ES_READONLY refuses edits and ignores focus changes.
//
// Notifications, by mode:
// | event          | not embedded: window event (id, a, b) | embedded: WM_COMMAND wParam to the parent |
// |----------------|---------------------------------------|-------------------------------------------|
// | text changed   | 20, control id, 0                     | none                                      |
// | focus gained   | 21, control id, 0                     | MAKEWPARAM(0, EN_SETFOCUS)                |
// | focus lost     | 22, control id, 0                     | MAKEWPARAM(0, EN_KILLFOCUS)               |
// | key down       | 23, control id, virtual key           | MAKEWPARAM(virtual key, 0x0603)           |
// Every typed character is first offered to the page: SendNotify(0x604,
// MAKELONG(id, character), pointer to a BOOL veto flag).
//
// Colours: the page's text colour is kept apart from what is shown; the cue
// text and the disabled state show in grey (0x999999) and the field returns
// to the page's colour by itself when they end.

#include "ui/CTextEditModel.h"
#include "ui/CTextLayout.h"
#include "ui/CVWndBase.h"

#include <memory>

namespace miniskin {

class CVMenu;

constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;

constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_UNDO = 0x00C7;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_KEYDOWN = 0x0603;
// A typed character offered to the page for a veto.
constexpr UINT WM_EDIT_CHARVETO = platform::WM_USER + 0x204;

enum RichEditEvent : UINT {
    RE_EVENT_CHANGE = 20,
    RE_EVENT_SETFOCUS = 21,
    RE_EVENT_KILLFOCUS = 22,
    RE_EVENT_KEYDOWN = 23,
};

class CVRichEdit : public CVWndBase {
public:
    static constexpr COLORREF kGreyText = 0x999999;
    static constexpr wchar_t kPasswordChar = 0x25CF;
    static constexpr UINT kFocusDelayMs = 100;
    static constexpr COLORREF kNoFill = 0xFFFFFFFF;

    CVRichEdit(int id, DWORD options, bool embedded = false);
    ~CVRichEdit() override;

    void SetFont(HFONT font);
    // Replaces the text (not undoable); grey while it is the cue of an
    // unfocused field or the field is disabled.
    void SetText(const std::wstring& text);
    void SetText(const std::wstring& text, bool) { SetText(text); }
    const std::wstring& GetText() const { return m_text; }
    // The page's text colour (0x00BBGGRR).
    void SetTextColor(COLORREF colour);
    COLORREF TextColor() const { return m_textColour; }
    // What the text is drawn in now (the page's colour or grey).
    COLORREF DisplayColor() const { return m_greyed ? kGreyText : m_textColour; }
    void SetFrame(int radius, COLORREF colour);
    void SetReadOnly(bool readOnly);
    void SetWordWrap(bool on);
    bool WordWrap() const { return m_wordWrap; }
    // focusedContext: grey unless focused; otherwise grey while showing the cue.
    void Enable(bool enable, bool focusedContext, bool redraw);
    void Enable(bool enable, bool redraw) { Enable(enable, false, redraw); }

    void SetCueText(const std::wstring& cue) { m_cueText = cue; }
    const std::wstring& CueText() const { return m_cueText; }
    void SetDigitsOnly(bool on) { m_digitsOnly = on; }
    bool DigitsOnly() const { return m_digitsOnly; }
    void SetBackColour(COLORREF colour) { m_backColour = colour; }
    void SetSelectAllOnFocus(bool on) { m_selectAllOnFocus = on; }
    DWORD Options() const { return m_options; }
    bool IsReadOnly() const { return (m_options & ES_READONLY) != 0; }
    bool IsPassword() const { return (m_options & ES_PASSWORD) != 0; }
    bool IsMultiLine() const { return (m_options & ES_MULTILINE) != 0; }
    bool IsFocused() const { return m_focused; }
    // Empty or showing the cue, and not read-only.
    bool InCueState() const;
    // The character shown for every character (0: the text itself).
    wchar_t PasswordChar() const { return m_passwordChar; }
    const CTextEditModel& Model() const { return m_model; }
    const CTextLayout& Layout() const { return m_layout; }
    RECT TextArea() const { return m_textArea; }
    POINT ScrollOffset() const { return POINT{m_scrollX, m_scrollY}; }
    CVMenu* Menu() const { return m_menu; }

    // Editing commands (also the context menu's): WM_CUT, WM_COPY, WM_PASTE,
    // WM_CLEAR, WM_UNDO / EM_UNDO, EM_SETSEL (select all).
    bool Command(UINT command);
    // The context menu's items for the current state: (id, enabled).
    struct MenuEntry {
        UINT id;
        const wchar_t* caption;
        bool enabled;
    };
    std::vector<MenuEntry> MenuEntries() const;

    // A key with explicit modifiers (OnKeyDown reads them from the host).
    void HandleKey(UINT virtualKey, bool shift, bool ctrl);

    LRESULT SendNotify(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnCreate() override;
    bool OnLButtonDown() override;
    void OnLButtonUp() override;
    bool OnMouseDrag() override;
    void OnMouseMove() override;
    void OnLButtonDblClk() override;
    bool OnRButtonUp() override;
    bool OnMouseWheel(bool down, POINT point) override;
    void OnKeyDown(UINT virtualKey) override;
    void OnKeyMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Draw(HDC dc, const RECT* clip) override;
    void OnSize() override;
    void OnMove() override;
    void Offset(int dx, int dy, bool redraw) override;
    void OnFocus(bool focused) override;
    void OnTimer(UINT_PTR timerId, DWORD time) override;
    HCURSOR GetCursor() override;
    // A password shows as its mask, never as itself.
    std::wstring InspectText() const override;

private:
    void OnChar(wchar_t c);
    bool OfferChar(wchar_t c);
    void InsertTyped(const std::wstring& text);
    void OnComposition();
    void FocusChangeProcessing();
    // Runs a pending focus processing now instead of at its timer.
    void FinishFocusChange();
    // After the model changed: text field, layout, scrolling, caret, repaint, event 20.
    void Sync(bool textChanged);
    void ReplaceAll(const std::wstring& text);
    void SetGreyed(bool grey);
    void UpdatePasswordChar();
    void UpdateLayoutGeometry();
    void ScrollToCaret();
    void UpdateCaret();
    bool CaretAllowed() const;
    size_t PosAtMouse() const;
    void Notify(UINT event, WORD code, WPARAM extra);
    void ShowContextMenu();
    bool CanPaste() const;
    std::wstring Sanitise(const std::wstring& text) const;

    bool m_selectAllOnFocus = true;
    COLORREF m_textColour = 0x000000;
    bool m_greyed = false;
    HFONT m_font = nullptr;
    DWORD m_options;
    int m_lineHeight = 0;
    bool m_embedded;
    std::wstring m_cueText;
    COLORREF m_frameColour = 0xA9A9A9;
    int m_cornerRadius = 2;
    UINT_PTR m_focusTimerId = 0;
    bool m_digitsOnly = false;
    bool m_wordWrap = false;
    // The frame reads it as 0xAARRGGBB (as the rounded-rectangle drawing does);
    // an embedded field fills with it through the renderer (0xAABBGGRR).
    COLORREF m_backColour = 0xFAFAFAFF;
    bool m_focused = false;

    CTextEditModel m_model;
    CTextLayout m_layout;
    CVMenu* m_menu = nullptr;
    RECT m_textArea{};
    int m_scrollX = 0;
    int m_scrollY = 0;
    int m_preferredX = -1;   // the column Up/Down keep
    bool m_tracking = false;
    bool m_caretShown = false;
    wchar_t m_passwordChar = 0;
    wchar_t m_highSurrogate = 0;
    unsigned m_focusRevision = 0;   // the model when the focus came (select all only if untouched)
};

} // namespace miniskin
