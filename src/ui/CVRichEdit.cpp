/*
 * Runs a text field on top of a CTextEditModel, which holds the text, caret, selection, undo and
 * input-method composition, and a CTextLayout, which measures, hit-tests and draws. Edits change
 * the model, then Sync copies the text into m_text and the layout, scrolls to the caret, places
 * the system caret, and reports a change. Focus changes happen in two stages: OnFocus updates
 * state at once and starts a short timer, and FinishFocusChange then sends the notices, clears or
 * restores the cue text and may select everything. Embedded fields report to their parent as
 * WM_COMMAND; standalone ones post events through the manager. A context-menu choice comes back as
 * WM_COMMAND, which SendNotify hands to Command.
 */
#include "ui/CVRichEdit.h"

#include "ui/CDrawRender.h"
#include "ui/CVContainer.h"
#include "ui/CVMenu.h"
#include "ui/CVWndMgr.h"
#include "ui/CWindowSystem.h"
#include "diag/Log.h"
#include "platform/EventLoop.h"

#include <cairo.h>
#include <cmath>

namespace miniskin {
namespace {

// The text sits this many pixels inside the left and right edges.
constexpr int kTextInset = 3;

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Draws a rounded outline on half pixels; the radius is capped at half the shorter side.
void RoundedRectPath(HDC dc, const RECT& r, double radius)
{
    const double x = r.left + 0.5, y = r.top + 0.5, w = r.Width() - 1.0, h = r.Height() - 1.0;
    radius = std::min(radius, std::min(w, h) / 2);
    cairo_new_sub_path(dc);
    cairo_arc(dc, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(dc, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(dc, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(dc, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(dc);
}

// A colour in GDI+ order, 0xAARRGGBB.
void SetSourceArgb(HDC dc, COLORREF colour)
{
    // For 0x80FF0000 this gives red 1.0 at alpha about 0.5.
    cairo_set_source_rgba(dc, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0,
                          ((colour >> 24) & 0xFF) / 255.0);
}

} // namespace

CVRichEdit::CVRichEdit(int id, DWORD options, bool embedded) : CVWndBase(VT_RICHEDIT), m_options(options), m_embedded(embedded)
{
    m_id = id;
    SetFlag(VF_TABSTOP, true);
    // The field starts as a single line without wrapping.
    m_layout.SetWrapWidth(0);
}

CVRichEdit::~CVRichEdit()
{
    // The caret is hidden only if this field showed it and the window still exists.
    if (m_caretShown && m_mgr && GetHwnd() && platform::IsWindow(GetHwnd())) m_mgr->ShowCaret(false);
    // The field owns its context menu.
    delete m_menu;
}

// ---- set-up -----------------------------------------------------------------

void CVRichEdit::SetFont(HFONT font)
{
    m_font = font;
    m_layout.SetFont(font);
    // m_lineHeight centres a single line and sets the steps for the wheel and Page keys.
    m_lineHeight = m_layout.LineHeight();
    UpdateLayoutGeometry();
    Invalidate();
}

void CVRichEdit::OnCreate()
{
    // With no font set, the layout still receives one SetFont call, so m_lineHeight is filled in.
    if (!m_font) SetFont(nullptr);
    UpdatePasswordChar();
    UpdateLayoutGeometry();
}

void CVRichEdit::OnSize() { UpdateLayoutGeometry(); }

void CVRichEdit::Offset(int dx, int dy, bool redraw)
{
    CVWndBase::Offset(dx, dy, redraw);
    // m_textArea is kept in window coordinates, so it moves with the control.
    OffsetRect(m_textArea, dx, dy);
}

// The text area: the control inset 3 pixels left and right; one centred line
// unless multi-line.
void CVRichEdit::UpdateLayoutGeometry()
{
    m_textArea = m_rect;
    m_textArea.left += kTextInset;
    m_textArea.right -= kTextInset;
    if (!IsMultiLine()) {
        // With top 100, height 30 and line height 18, the line runs from 106 to 124.
        m_textArea.top = m_rect.top + (m_rect.Height() - m_lineHeight) / 2;
        m_textArea.bottom = m_textArea.top + m_lineHeight;
    }
    // A multi-line field wraps at the area width, at least 1; a single line uses 0.
    m_layout.SetWrapWidth(IsMultiLine() ? std::max(1, m_textArea.Width()) : 0);
    ScrollToCaret();
    UpdateCaret();
}

void CVRichEdit::SetTextColor(COLORREF colour)
{
    // Alpha is removed from the text colour.
    m_textColour = colour & 0xFFFFFF;
    Invalidate();
}

void CVRichEdit::SetGreyed(bool grey)
{
    if (m_greyed == grey) return;
    m_greyed = grey;
    Invalidate();
}

void CVRichEdit::SetFrame(int radius, COLORREF colour)
{
    m_cornerRadius = radius;
    m_frameColour = colour;
    Invalidate();
}

void CVRichEdit::SetReadOnly(bool readOnly)
{
    // The caret may appear or disappear when read-only changes.
    m_options = readOnly ? (m_options | ES_READONLY) : (m_options & ~ES_READONLY);
    UpdateCaret();
    Invalidate();
}

// Only the property: a multi-line field always wraps its words and a single
// line never does, so the field keeps its line mode (a single line stays one
// centred line).
void CVRichEdit::SetWordWrap(bool on) { m_wordWrap = on; }

void CVRichEdit::Enable(bool enable, bool focusedContext, bool redraw)
{
    // With focusedContext the field is greyed when not focused; otherwise it is greyed while
    // showing its cue. A disabled field is always greyed.
    const bool grey = !enable || (focusedContext ? !m_focused : InCueState());
    m_greyed = grey;
    SetFlag(VF_ENABLED, enable);
    UpdateCaret();
    if (redraw) Invalidate();
}

bool CVRichEdit::InCueState() const
{
    // A read-only field is never in the cue state; empty text counts as cue.
    return !IsReadOnly() && (m_text.empty() || m_text == m_cueText);
}

// ---- text -------------------------------------------------------------------

std::wstring CVRichEdit::Sanitise(const std::wstring& text) const
{
    if (IsMultiLine()) {
        // One line break per paragraph: CR LF and lone CR become LF.
        std::wstring out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == L'\r') {
                out += L'\n';
                if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
            } else {
                out += text[i];
            }
        }
        return out;
    }
    // A single line keeps what comes before the first line break.
    return text.substr(0, text.find_first_of(L"\r\n"));
}

void CVRichEdit::SetText(const std::wstring& text)
{
    // Uses the same rule as InCueState, applied to the incoming text and only while unfocused.
    const bool grey = !IsEnabled() || (!m_focused && !IsReadOnly() && (text.empty() || text == m_cueText));
    m_greyed = grey;
    ReplaceAll(text);
    // An unfocused password field checks again whether its text is the cue, which shows unmasked.
    if (IsPassword() && !m_focused) UpdatePasswordChar();
}

void CVRichEdit::ReplaceAll(const std::wstring& text)
{
    m_model.SetText(Sanitise(text));
    // After this the caret sits after the last character.
    m_model.SelectAll();
    m_model.MoveCaret(m_model.Length(), false);
    Sync(true);
}

void CVRichEdit::Sync(bool textChanged)
{
    // The layout is fed again only when the text changed.
    if (textChanged) {
        m_text = m_model.Text();
        m_layout.SetText(m_text);
    }
    ScrollToCaret();
    UpdateCaret();
    Invalidate();
    // Only standalone fields post a change event, and only when the text changed.
    if (textChanged && !m_embedded && m_mgr) m_mgr->PostEvent(RE_EVENT_CHANGE, WPARAM(m_id), 0, nullptr);
}

void CVRichEdit::UpdatePasswordChar()
{
    if (!IsPassword()) {
        m_passwordChar = 0;
    } else {
        // An unfocused field showing its cue reads in plain letters.
        m_passwordChar = (m_focused || !InCueState()) ? kPasswordChar : 0;
    }
    // A mask of 0 shows the real characters.
    m_layout.SetMask(m_passwordChar);
    ScrollToCaret();
    UpdateCaret();
    Invalidate();
}

// ---- caret and scrolling ----------------------------------------------------

void CVRichEdit::ScrollToCaret()
{
    const int width = m_textArea.Width();
    const int height = m_textArea.Height();
    const RECT caret = m_layout.CaretRect(m_model.Caret());
    if (!IsMultiLine()) {
        // Sideways only: keep the caret inside and no empty space after the text.
        if (caret.left - m_scrollX > width - 1) m_scrollX = caret.left - width + 1;
        if (caret.left < m_scrollX) m_scrollX = caret.left;
        // The +1 leaves room for the 1-pixel caret after the last character; short text never
        // scrolls.
        m_scrollX = std::clamp(m_scrollX, 0, std::max(0, m_layout.Width() + 1 - width));
        m_scrollY = 0;
        return;
    }
    // A multi-line field scrolls only vertically.
    m_scrollX = 0;
    if (caret.bottom - m_scrollY > height) m_scrollY = caret.bottom - height;
    if (caret.top < m_scrollY) m_scrollY = caret.top;
    m_scrollY = std::clamp(m_scrollY, 0, std::max(0, m_layout.Height() - height));
}

bool CVRichEdit::CaretAllowed() const
{
    // No caret while unfocused, disabled, read-only, hidden, or when a selection is shown.
    if (!m_focused || !IsEnabled() || IsReadOnly() || !IsEffectivelyVisible()) return false;
    if (m_model.HasSelection()) return false;
    // A field scrolled out of its list shows no caret.
    const RECT& bounds = (m_embedded && m_parent) ? m_parent->Bounds() : m_bounds;
    // The whole control must lie inside the bounds: the parent's for an embedded field, its own
    // m_bounds otherwise.
    return m_rect.left >= bounds.left && m_rect.top >= bounds.top && m_rect.right <= bounds.right && m_rect.bottom <= bounds.bottom;
}

void CVRichEdit::UpdateCaret()
{
    if (!m_mgr) return;
    if (!CaretAllowed()) {
        if (m_caretShown) m_mgr->ShowCaret(false);
        m_caretShown = false;
        return;
    }
    RECT caret = m_layout.CaretRect(m_model.Caret());
    // Moves from layout coordinates to window coordinates through the text area and scroll.
    OffsetRect(caret, m_textArea.left - m_scrollX, m_textArea.top - m_scrollY);
    // Scrolled out of sight by the wheel: no caret until it comes back.
    if (!IntersectRect(caret, caret, m_textArea)) {
        if (m_caretShown) m_mgr->ShowCaret(false);
        m_caretShown = false;
        return;
    }
    // The caret is 1 pixel wide and as tall as its line, and is created again on every update.
    m_mgr->CreateCaret(1, std::max(1, caret.Height()));
    m_mgr->SetCaretPos(caret.left, caret.top);
    if (!m_caretShown) m_mgr->ShowCaret(true);
    m_caretShown = true;
    // The host is given the caret rectangle for text input.
    if (m_mgr->Owner()) m_mgr->Owner()->SetTextInputRect(caret);
}

// ---- notifications ----------------------------------------------------------

void CVRichEdit::Notify(UINT event, WORD code, WPARAM extra)
{
    // A standalone field posts the event with its id and extra value; code is not used.
    if (!m_embedded) {
        if (m_mgr) m_mgr->PostEvent(event, WPARAM(m_id), LPARAM(extra), nullptr);
        return;
    }
    if (code == 0) return;
    // The low word carries the key only for key-down events, the high word the notification code;
    // lParam is the control itself.
    const WORD low = event == RE_EVENT_KEYDOWN ? WORD(extra) : 0;
    CVWndBase::SendNotify(WM_COMMAND, WPARAM(low) | (WPARAM(code) << 16), reinterpret_cast<LPARAM>(this));
}

bool CVRichEdit::OfferChar(wchar_t c)
{
    BOOL veto = 0;
    // The id goes in the low word and the character in the high word. A receiver sets veto to
    // nonzero to refuse the character.
    const WPARAM wParam = WPARAM(WORD(m_id)) | (WPARAM(WORD(c)) << 16);
    CVWndBase::SendNotify(WM_EDIT_CHARVETO, wParam, reinterpret_cast<LPARAM>(&veto));
    return !veto;
}

LRESULT CVRichEdit::SendNotify(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const UINT command = LOWORD(wParam);
        // These editing commands run in the field itself and go no further, so context-menu
        // choices sent to the field end up in Command.
        if ((command >= WM_CUT && command <= WM_UNDO) || command == EM_SETSEL || command == EM_UNDO) {
            Command(command);
            return 0;
        }
    }
    return CVWndBase::SendNotify(msg, wParam, lParam);
}

// ---- focus ------------------------------------------------------------------

void CVRichEdit::OnFocus(bool focused)
{
    // A read-only field ignores focus, and m_focused keeps its value.
    if (IsReadOnly()) return;
    m_focused = focused;
    if (focused) {
        // The cue goes at once, so that nothing typed lands behind it.
        if (!m_cueText.empty() && m_text == m_cueText) SetText(std::wstring());
        UpdatePasswordChar();
        // The revision is remembered so FinishFocusChange can tell whether anything happened
        // before the timer fired.
        m_focusRevision = m_model.Revision();
    } else {
        m_tracking = false;
        if (m_model.HasComposition()) {
            // An unfinished composition is dropped when focus leaves.
            m_model.ClearComposition();
            Sync(true);
        }
    }
    UpdateCaret();
    Invalidate();
    if (m_focusTimerId) StopTimer(m_focusTimerId);
    // Restarting the timer means only the last of several quick focus changes is finished.
    m_focusTimerId = StartTimer(kFocusDelayMs);
}

void CVRichEdit::OnTimer(UINT_PTR timerId, DWORD)
{
    if (timerId == m_focusTimerId) FinishFocusChange();
}

void CVRichEdit::FinishFocusChange()
{
    // With no timer pending, the work has already run and does not run again.
    if (!m_focusTimerId) return;
    StopTimer(m_focusTimerId);
    m_focusTimerId = 0;
    FocusChangeProcessing();
}

void CVRichEdit::FocusChangeProcessing()
{
    UpdatePasswordChar();
    if (m_focused) {
        Notify(RE_EVENT_SETFOCUS, EN_SETFOCUS, 0);
        // An empty focused field is reset through SetText, which recomputes greying.
        if (InCueState()) SetText(std::wstring());
        SetGreyed(!IsEnabled());
        // Select everything, unless the user already typed or placed the caret.
        if (!IsReadOnly() && m_selectAllOnFocus && m_model.Revision() == m_focusRevision) {
            m_model.SelectAll();
            Sync(false);
        }
        m_focusRevision = m_model.Revision();
    } else {
        Notify(RE_EVENT_KILLFOCUS, EN_KILLFOCUS, 0);
        // Leaving an empty field puts the cue back, greyed and unmasked.
        if (InCueState()) {
            m_greyed = true;
            ReplaceAll(m_cueText);
            UpdatePasswordChar();
        }
    }
}

void CVRichEdit::OnMove()
{
    UpdateCaret();
}

// ---- mouse ------------------------------------------------------------------

size_t CVRichEdit::PosAtMouse() const
{
    const POINT p = m_mgr ? m_mgr->MousePos() : POINT{};
    // The mouse position is turned into layout coordinates through the text area and scroll.
    return m_layout.HitTest(p.x - m_textArea.left + m_scrollX, p.y - m_textArea.top + m_scrollY);
}

bool CVRichEdit::OnLButtonDown()
{
    if (IsReadOnly() || !m_mgr) return false;
    // Shift extends the selection from the current anchor.
    const bool extend = m_mgr->Owner() && m_mgr->Owner()->IsShiftDown();
    // A pending timer while focused means this press arrived together with the focus.
    const bool focusJustCame = m_focusTimerId != 0 && m_focused;
    m_model.MoveCaret(PosAtMouse(), extend);
    // -1 means no remembered column for Up and Down.
    m_preferredX = -1;
    m_tracking = true;
    Sync(false);
    // The click that brought the focus does not cancel the select-all.
    if (focusJustCame) m_focusRevision = m_model.Revision();
    return true;
}

bool CVRichEdit::OnMouseDrag()
{
    if (!m_tracking) return false;
    m_model.MoveCaret(PosAtMouse(), true);
    Sync(false);
    return true;
}

void CVRichEdit::OnMouseMove()
{
    // Plain moves select text only while the mouse is captured.
    if (m_tracking && m_mgr && m_mgr->Captured()) OnMouseDrag();
}

void CVRichEdit::OnLButtonUp() { m_tracking = false; }

void CVRichEdit::OnLButtonDblClk()
{
    if (IsReadOnly()) return;
    const auto [start, end] = m_layout.WordAt(PosAtMouse());
    m_model.Select(start, end);
    m_tracking = false;
    Sync(false);
}

// A multi-line field taller than its area scrolls three lines per notch.
bool CVRichEdit::OnMouseWheel(bool down, POINT)
{
    if (!IsMultiLine()) return false;
    const int range = std::max(0, m_layout.Height() - m_textArea.Height());
    const int scrolled = std::clamp(m_scrollY + (down ? 3 : -3) * std::max(1, m_lineHeight), 0, range);
    // At either end the wheel is reported as not handled.
    if (scrolled == m_scrollY) return false;
    m_scrollY = scrolled;
    UpdateCaret();
    Invalidate();
    return true;
}

HCURSOR CVRichEdit::GetCursor() { return IsReadOnly() ? IDC_ARROW : IDC_IBEAM; }

std::wstring CVRichEdit::InspectText() const
{
    // The masked text has one mask character per character of text.
    if (IsPassword() && m_passwordChar) return std::wstring(m_text.size(), m_passwordChar);
    return m_text;
}

bool CVRichEdit::OnRButtonUp()
{
    // Password fields have no context menu, and the release is not handled.
    if (IsPassword()) return false;
    ShowContextMenu();
    return true;
}

// ---- keyboard ---------------------------------------------------------------

void CVRichEdit::OnKeyDown(UINT virtualKey)
{
    IVWndHost* host = m_mgr ? m_mgr->Owner() : nullptr;
    HandleKey(virtualKey, host && host->IsShiftDown(), host && host->IsCtrlDown());
}

void CVRichEdit::HandleKey(UINT vk, bool shift, bool ctrl)
{
    const size_t caret = m_model.Caret();
    const bool editable = !IsReadOnly() && IsEnabled();
    bool vertical = false;
    size_t target = caret;
    bool move = true;
    switch (vk) {
    case VK_LEFT:
        // Plain Left with a selection collapses to its start; plain Right collapses to its end.
        if (m_model.HasSelection() && !shift && !ctrl) target = m_model.SelStart();
        else target = ctrl ? m_layout.PrevWordStart(caret) : (caret > 0 ? caret - 1 : 0);
        break;
    case VK_RIGHT:
        if (m_model.HasSelection() && !shift && !ctrl) target = m_model.SelEnd();
        else target = ctrl ? m_layout.NextWordStart(caret) : std::min(caret + 1, m_model.Length());
        break;
    case VK_HOME:
        // Home and End use the current line; with Ctrl they use the whole text.
        target = ctrl ? 0 : m_layout.LineStart(caret);
        break;
    case VK_END:
        target = ctrl ? m_model.Length() : m_layout.LineEnd(caret);
        break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        if (!IsMultiLine()) {
            // In a single line, Up and Page Up go to the start, and Down and Page Down to the end.
            target = (vk == VK_UP || vk == VK_PRIOR) ? 0 : m_model.Length();
            break;
        }
        // The column is kept across vertical moves, so the caret returns to it after passing a
        // shorter line.
        if (m_preferredX < 0) m_preferredX = m_layout.CaretRect(caret).left;
        // A page is the visible line count minus one, at least 1. An area 200 high with lines of
        // 20 gives 9.
        const int page = std::max(1, m_textArea.Height() / std::max(1, m_lineHeight) - 1);
        const int lines = vk == VK_UP ? -1 : vk == VK_DOWN ? 1 : vk == VK_PRIOR ? -page : page;
        target = m_layout.MoveLines(caret, lines, m_preferredX);
        vertical = true;
        break;
    }
    default:
        move = false;
        break;
    }
    if (move) {
        if (!vertical) m_preferredX = -1;
        // With Shift held, the move extends the selection.
        m_model.MoveCaret(target, shift);
        Sync(false);
    } else {
        m_preferredX = -1;
        bool changed = false;
        if (vk == VK_BACK && editable) {
            // Ctrl+Backspace deletes back to the previous word start; npos deletes one character.
            changed = m_model.DeleteBackward(ctrl ? m_layout.PrevWordStart(caret) : CTextEditModel::npos);
        } else if (vk == VK_DELETE && shift && !ctrl) {
            // Shift+Del cuts, Ctrl+Ins copies and Shift+Ins pastes.
            Command(WM_CUT);
        } else if (vk == VK_DELETE && editable) {
            changed = m_model.DeleteForward(ctrl ? m_layout.NextWordStart(caret) : CTextEditModel::npos);
        } else if (vk == VK_INSERT && ctrl) {
            Command(WM_COPY);
        } else if (vk == VK_INSERT && shift) {
            Command(WM_PASTE);
        } else if (ctrl) {
            switch (vk) {
            case 'A': Command(EM_SETSEL); break;
            case 'C': Command(WM_COPY); break;
            case 'X': Command(WM_CUT); break;
            case 'V': Command(WM_PASTE); break;
            case 'Z': Command(WM_UNDO); break;
            case 'Y':
                // Redo is handled here, not in Command.
                if (editable && m_model.Redo()) Sync(true);
                break;
            default: break;
            }
        }
        if (changed) Sync(true);
    }
    // Every key is reported after handling, even one that changed nothing.
    Notify(RE_EVENT_KEYDOWN, EN_KEYDOWN, vk);
}

void CVRichEdit::OnKeyMessage(UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_CHAR) {
        OnChar(wchar_t(wParam));
    } else if (msg == WM_IME_COMPOSITION) {
        OnComposition();
    }
}

// Typed characters: offered to the page, then the field's own rules.
void CVRichEdit::OnChar(wchar_t c)
{
    if (!OfferChar(c)) {
        // A refused character also drops any waiting high surrogate.
        m_highSurrogate = 0;
        return;
    }
    // A high surrogate waits for its low half. 0xD801 followed by 0xDC37 gives 0x10000 + (1 << 10)
    // + 0x37 = 0x10437.
    if (c >= 0xD800 && c <= 0xDBFF) {
        m_highSurrogate = c;
        return;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) {
        // A low surrogate without a waiting high half is dropped.
        if (!m_highSurrogate) return;
        c = wchar_t(0x10000 + ((uint32_t(m_highSurrogate) - 0xD800) << 10) + (uint32_t(c) - 0xDC00));
        m_highSurrogate = 0;
    }
    // Read-only and disabled are checked only after surrogate pairing.
    if (IsReadOnly() || !IsEnabled()) return;
    if (m_digitsOnly && !IsDigit(c)) return;
    // Enter inserts a line feed in a multi-line field. In a single line the CR is dropped with the
    // other control characters.
    if (c == L'\r' && IsMultiLine()) {
        InsertTyped(L"\n");
        return;
    }
    // Tab and the other control characters are keys, not text.
    if (c < 0x20 || c == 0x7F) return;
    InsertTyped(std::wstring(1, c));
}

void CVRichEdit::InsertTyped(const std::wstring& text)
{
    const bool hadComposition = m_model.HasComposition();
    // Replacing a composition counts as a change even if the insert reports none.
    if (m_model.InsertText(text) || hadComposition) Sync(true);
}

// The input method's pre-edit text shows underlined at the caret; the
// committed text arrives later as characters.
void CVRichEdit::OnComposition()
{
    if (IsReadOnly() || !IsEnabled() || IsPassword() || !m_focused) return;
    int cursor = 0;
    std::wstring text = miniwnd::CWindowSystem::GetComposition(&cursor);
    // A digit-only field takes no composition, and a single line drops line breaks from it.
    if (m_digitsOnly) text.clear();
    if (!IsMultiLine()) text = Sanitise(text);
    // A negative composition cursor is treated as 0.
    m_model.SetComposition(text, size_t(std::max(0, cursor)));
    Sync(true);
}

// ---- commands ---------------------------------------------------------------

bool CVRichEdit::CanPaste() const { return miniwnd::CWindowSystem::HasClipboardText(); }

bool CVRichEdit::Command(UINT command)
{
    const bool editable = !IsReadOnly() && IsEnabled();
    switch (command) {
    case WM_COPY:
        // A password never leaves the field.
        if (!m_model.HasSelection() || IsPassword()) return false;
        miniwnd::CWindowSystem::SetClipboardText(m_model.SelectedText());
        return true;
    case WM_CUT:
        if (!m_model.HasSelection() || IsPassword() || !editable) return false;
        miniwnd::CWindowSystem::SetClipboardText(m_model.SelectedText());
        m_model.DeleteSelection();
        Sync(true);
        return true;
    case WM_PASTE: {
        if (!editable) return false;
        // Pasted text goes through the same line-break rules, loses tabs, and keeps only digits in
        // a digit-only field.
        std::wstring text = Sanitise(miniwnd::CWindowSystem::GetClipboardText());
        if (m_digitsOnly) std::erase_if(text, [](wchar_t c) { return !IsDigit(c); });
        std::erase_if(text, [](wchar_t c) { return c == L'\t'; });
        // An empty result or a refused paste reports failure and changes nothing.
        if (text.empty() || !m_model.Paste(text)) return false;
        Sync(true);
        return true;
    }
    case WM_CLEAR:
        if (!editable || !m_model.DeleteSelection()) return false;
        Sync(true);
        return true;
    case WM_UNDO:
    case EM_UNDO:
        if (!editable || !m_model.Undo()) return false;
        Sync(true);
        return true;
    case EM_SETSEL:
        // Select-all works even in a read-only field.
        m_model.SelectAll();
        Sync(false);
        return true;
    default:
        return false;
    }
}

std::vector<CVRichEdit::MenuEntry> CVRichEdit::MenuEntries() const
{
    const bool readOnly = IsReadOnly();
    const bool selection = m_model.HasSelection();
    const bool allSelected = m_model.SelStart() == 0 && m_model.SelEnd() == m_model.Length();
    // An entry with id 0 and no caption is a separator. Each enabled flag follows the current
    // selection, undo and clipboard state.
    return {
        {WM_UNDO, L"撤销(&U)", m_model.CanUndo() && !readOnly},
        {0, nullptr, false},
        {WM_CUT, L"剪切(&T)", selection && !readOnly},
        {WM_COPY, L"复制(&C)", selection},
        {WM_PASTE, L"粘贴(&P)", CanPaste()},
        {WM_CLEAR, L"删除(&D)", selection && !readOnly},
        {0, nullptr, false},
        {EM_SETSEL, L"全部选择(&A)", m_model.Length() >= 1 && !allSelected},
    };
}

void CVRichEdit::ShowContextMenu()
{
    if (!GetHwnd()) return;
    // The press that opened the menu may have brought the focus a moment ago:
    // the field settles (its select-all) first, so that the items match what
    // it shows.
    FinishFocusChange();
    if (!m_menu) {
        m_menu = new CVMenu(L"menu");
        // If the window cannot be created, this is logged and no menu is shown.
        if (!m_menu->Create()) {
            core_log::write_log("VRichEdit", 0, "ShowContextMenu cannot create the menu window");
            return;
        }
    }
    // The items are rebuilt on every open, so their enabled states are current.
    m_menu->RemoveAll();
    for (const MenuEntry& entry : MenuEntries()) {
        if (!entry.caption)
            m_menu->AddItem(MF_SEPARATOR, 0, std::wstring());
        else
            m_menu->AddItem(entry.enabled ? 0 : MF_GRAYED, entry.id, entry.caption);
    }
    const POINT cursor = miniwnd::CWindowSystem::GetCursorPos();
    // The menu opens downward at the cursor. The field is its owner, so a choice comes back
    // through SendNotify.
    m_menu->Track(this, cursor.x, cursor.y, true);
}

// ---- painting ---------------------------------------------------------------

void CVRichEdit::Draw(HDC dc, const RECT* clip)
{
    if (!IsEffectivelyVisible()) return;
    RECT area = clip ? *clip : m_rect;
    // Nothing outside the control is painted.
    if (!IntersectRect(area, area, m_rect)) return;
    cairo_save(dc);
    cairo_rectangle(dc, area.left, area.top, area.Width(), area.Height());
    cairo_clip(dc);
    if (!m_embedded) {
        // A standalone field gets a rounded frame, filled unless the back colour is kNoFill. An
        // embedded field gets only a flat fill with no frame.
        RoundedRectPath(dc, m_rect, m_cornerRadius);
        if (m_backColour != kNoFill) {
            SetSourceArgb(dc, m_backColour);
            cairo_fill_preserve(dc);
        }
        cairo_set_source_rgb(dc, GetRValue(m_frameColour) / 255.0, GetGValue(m_frameColour) / 255.0, GetBValue(m_frameColour) / 255.0);
        cairo_set_line_width(dc, 1.0);
        cairo_stroke(dc);
    } else if (m_backColour != kNoFill && m_mgr) {
        m_mgr->GetRenderer()->FillRect(dc, m_rect, m_backColour);
    }
    RECT textClip;
    if (IntersectRect(textClip, area, m_textArea)) {
        cairo_rectangle(dc, textClip.left, textClip.top, textClip.Width(), textClip.Height());
        // The text is also clipped to the text area.
        cairo_clip(dc);
        CTextLayout::Highlight selection;
        // The selection shows while focused, or always with ES_NOHIDESEL.
        if (m_focused || (m_options & ES_NOHIDESEL)) selection = {m_model.SelStart(), m_model.SelEnd()};
        CTextLayout::Highlight composition;
        if (m_model.HasComposition()) composition = {m_model.CompositionStart(), m_model.CompositionEnd()};
        // The layout is drawn shifted by the scroll, with the selection and composition
        // highlights.
        m_layout.Draw(dc, m_textArea.left - m_scrollX, m_textArea.top - m_scrollY, textClip, DisplayColor(), selection,
                      composition);
    }
    // Restoring the saved state removes both clips.
    cairo_restore(dc);
}

} // namespace miniskin
