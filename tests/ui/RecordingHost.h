/*
 * Implements IVWndHost for control trees under test, turning every host call into a record in
 * public fields instead of drawing or capturing anything. Invalidate stores the rect, or an empty
 * RECT when given null, UpdateNow only counts, and SendToHost keeps each notification and answers
 * 0. ShowTip and HideTip write to the same list, the hide as an empty string, so the list reads as
 * shows and hides in order. Capture, Shift and the cursor are plain fields that tests set or read.
 */
#pragma once
// A host for control trees in tests: a real loop window handle (so that
// invalidation reaches it) that records damage, notifications and capture.

#include "ui/IVWndHost.h"
#include "platform/EventLoop.h"

#include <string>
#include <vector>

namespace uitest {

struct Notification {
    miniskin::UINT msg;
    miniskin::WPARAM wParam;
    miniskin::LPARAM lParam;
};

class RecordingHost : public miniskin::IVWndHost {
public:
    RecordingHost()
        : m_hwnd(platform::CreateWindowHandle([](platform::HWND, platform::UINT, platform::WPARAM, platform::LPARAM) {
              return platform::LRESULT(0);
          }))
    {
    }
    ~RecordingHost() override { platform::DestroyWindow(m_hwnd); }

    miniskin::HWND GetHwnd() const override { return m_hwnd; }
    bool IsLayered() const override { return false; }
    void Invalidate(const miniskin::RECT* rect) override { damage.push_back(rect ? *rect : miniskin::RECT{}); }
    void UpdateNow() override { ++updates; }
    miniskin::LRESULT SendToHost(miniskin::UINT msg, miniskin::WPARAM wParam, miniskin::LPARAM lParam) override
    {
        notifications.push_back({msg, wParam, lParam});
        return 0;
    }
    void SetCapture() override { capture = true; }
    void ReleaseCapture() override { capture = false; }
    bool HasCapture() const override { return capture; }
    miniskin::POINT GetCursorPos() const override { return cursor; }
    void ShowTip(const std::wstring& text) override { tips.push_back(text); }
    void HideTip() override { tips.push_back(L""); }
    void ShowCaret(bool) override {}
    void SetCaretPos(int, int) override {}
    bool IsShiftDown() const override { return shift; }

    std::vector<miniskin::RECT> damage;
    std::vector<Notification> notifications;
    std::vector<std::wstring> tips;
    int updates = 0;
    bool capture = false;
    bool shift = false;
    miniskin::POINT cursor{};

private:
    platform::HWND m_hwnd;
};

} // namespace uitest
