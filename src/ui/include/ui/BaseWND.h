#pragma once
// The window layer: one object per real window, driven by a message map.
// Each class has a static map {base class's map getter, entries}; an entry
// names a window message (kind 0) or a command id of WM_COMMAND (kind 2) and
// the member that handles it. Registered messages get their number from a
// getter at run time. The first matching entry, searching the class's map and
// then each base map, handles the message; anything else goes to
// DefWindowProc, which gives the default behaviour of a top-level window
// (close, system commands, moving and sizing from the non-client codes).

#include "ui/CWindowSystem.h"

namespace miniwnd {

using miniskin::LRESULT;

class BaseWND;
using MsgHandler = LRESULT (BaseWND::*)(WPARAM, LPARAM);

enum MsgKind : int { MSG_KIND_WINDOW = 0, MSG_KIND_COMMAND = 2 };

struct MsgMapEntry {
    UINT message;
    int kind;
    MsgHandler handler;
    UINT (*registered)();
};

struct MsgMap {
    const MsgMap* (*base)();
    const MsgMapEntry* entries;
};

class BaseWND {
public:
    BaseWND();
    virtual const MsgMap* GetMessageMap() const;
    virtual ~BaseWND();
    virtual bool OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual void PreRegisterClass(std::wstring& className);
    virtual bool PreCreateWindow(WindowParams& params);
    virtual void OnSubclassed();
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

    static const MsgMap* GetThisMessageMap();

    bool Create(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x, int y, int width,
                int height, HWND parent, void* menu = nullptr, void* param = nullptr);
    bool DestroyWindow();
    HWND GetHwnd() const { return m_hwnd; }
    void SetAutoDelete(bool autoDelete) { m_autoDelete = autoDelete; }
    // The creation parameters while WM_CREATE runs (null otherwise).
    const WindowParams* CreationParams() const { return m_creating; }

protected:
    // Called when the outermost message this window was handling returns:
    // the first moment at which no handler of the window is on the stack.
    virtual void OnDispatchDone();

    HWND m_hwnd = nullptr;
    bool m_autoDelete = false;

private:
    LRESULT FrameworkProc(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
    int m_dispatchDepth = 0;
    bool m_deleteWhenDone = false;
    const WindowParams* m_creating = nullptr;
};

} // namespace miniwnd

#define DECLARE_MSG_MAP()                                                   \
public:                                                                     \
    static const miniwnd::MsgMap* GetThisMessageMap();                     \
    const miniwnd::MsgMap* GetMessageMap() const override;

#define BEGIN_MSG_MAP(theClass, baseClass)                                                           \
    const miniwnd::MsgMap* theClass::GetMessageMap() const { return GetThisMessageMap(); }           \
    const miniwnd::MsgMap* theClass::GetThisMessageMap()                                             \
    {                                                                                                \
        using ThisClass = theClass;                                                                  \
        using TheBase = baseClass;                                                                   \
        static const miniwnd::MsgMapEntry entries[] = {
#define ON_MESSAGE(msg, fn) {msg, miniwnd::MSG_KIND_WINDOW, static_cast<miniwnd::MsgHandler>(&ThisClass::fn), nullptr},
#define ON_COMMAND(id, fn) {UINT(id), miniwnd::MSG_KIND_COMMAND, static_cast<miniwnd::MsgHandler>(&ThisClass::fn), nullptr},
#define ON_REGISTERED_MESSAGE(getter, fn) {0, miniwnd::MSG_KIND_WINDOW, static_cast<miniwnd::MsgHandler>(&ThisClass::fn), &getter},
#define END_MSG_MAP()                                                         \
    {0, 0, nullptr, nullptr}                                                  \
    }                                                                         \
    ;                                                                         \
    static const miniwnd::MsgMap map = {&TheBase::GetThisMessageMap, entries}; \
    return &map;                                                              \
    }
