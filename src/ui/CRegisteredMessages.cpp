/*
 * Hands out message numbers by name, shared across the process: a name always gets the same
 * number, and each new name takes the next number counting up from 0xC000. Each getter keeps its
 * number in a function-local static, so it registers only on its first call.
 */
#include "ui/CRegisteredMessages.h"

#include <map>
#include <mutex>

namespace miniskin {

UINT CRegisteredMessages::Register(const std::wstring& name)
{
    // The mutex serialises lookups and inserts, so two threads that register the same new name get
    // one number.
    static std::mutex lock;
    static std::map<std::wstring, UINT> numbers;
    std::lock_guard<std::mutex> guard(lock);
    auto it = numbers.find(name);
    if (it != numbers.end()) return it->second;
    const UINT number = 0xC000 + UINT(numbers.size());
    numbers.emplace(name, number);
    return number;
}

UINT CRegisteredMessages::GetInfo()
{
    static const UINT number = Register(L"UIskin:VWND_GETINFO");
    return number;
}

UINT CRegisteredMessages::HideFloatWindow()
{
    static const UINT number = Register(L"UIskin:WM_HIDEWINDOW");
    return number;
}

UINT CRegisteredMessages::HideMenu()
{
    static const UINT number = Register(L"miniskin:WM_HIDEWINDOW");
    return number;
}

} // namespace miniskin
