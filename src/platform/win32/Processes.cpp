// Finding and ending processes on Windows: a Toolhelp snapshot for names, the
// image path of each process for a program file, the TCP listener table for a
// port, and TerminateProcess.

#include "platform/Processes.h"
#include "platform/TextCodec.h"

#include "Win32Include.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace platform {

namespace {

// Ordinal comparison that ignores case, with no locale rules.
bool SameText(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

// Strips one trailing ".exe" in any case but keeps a name that is only ".exe", so "Tool.EXE"
// becomes "Tool".
std::wstring WithoutExe(std::wstring name)
{
    if (name.size() > 4 && SameText(name.substr(name.size() - 4), L".exe"))
        name.resize(name.size() - 4);
    return name;
}

// Every process of the snapshot for which matches(pid, executable file name) holds.
std::vector<ProcessId> Snapshot(const std::function<bool(::DWORD, const std::wstring&)>& matches)
{
    std::vector<ProcessId> found;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    // dwSize must be set before Process32FirstW will fill the entry. Pid 0 is skipped below.
    entry.dwSize = sizeof entry;
    for (bool more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID != 0 && matches(entry.th32ProcessID, entry.szExeFile))
            found.push_back(static_cast<ProcessId>(entry.th32ProcessID));
    ::CloseHandle(snapshot);
    return found;
}

// Empty when the process cannot be opened for limited queries or the query fails. size goes in as
// the buffer's capacity and comes back as the characters written.
std::wstring ImagePath(::DWORD pid)
{
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return {};
    std::vector<wchar_t> buffer(32768);
    ::DWORD size = static_cast<::DWORD>(buffer.size());
    const bool ok = ::QueryFullProcessImageNameW(process, 0, buffer.data(), &size);
    ::CloseHandle(process);
    return ok ? std::wstring(buffer.data(), size) : std::wstring();
}

// The absolute form, resolved against the current directory. Falls back to the input when the call
// fails or the result would not fit.
std::wstring FullPath(const std::wstring& path)
{
    std::vector<wchar_t> buffer(32768);
    const ::DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<::DWORD>(buffer.size()), buffer.data(), nullptr);
    return length && length < buffer.size() ? std::wstring(buffer.data(), length) : path;
}

// The owners of listening sockets on port from one of the two TCP tables.
template <typename Table>
void AddListeners(ULONG family, int port, std::vector<ProcessId>& owners)
{
    ULONG size = 0;
    std::vector<BYTE> buffer;
    ::DWORD status = ERROR_INSUFFICIENT_BUFFER;
    // The first try uses 4096 bytes. On ERROR_INSUFFICIENT_BUFFER, size holds the bytes needed,
    // the buffer grows to that and the call repeats, which also covers a table that grew in
    // between.
    while (status == ERROR_INSUFFICIENT_BUFFER) {
        buffer.resize(size ? size : 4096);
        size = static_cast<ULONG>(buffer.size());
        status = ::GetExtendedTcpTable(buffer.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_LISTENER, 0);
    }
    if (status != NO_ERROR)
        return;
    const auto* table = reinterpret_cast<const Table*>(buffer.data());
    for (::DWORD i = 0; i < table->dwNumEntries; ++i) {
        const auto& row = table->table[i];
        // Owner 0 means the system could not tell (wine never can).
        if (::ntohs(static_cast<u_short>(row.dwLocalPort)) == port && row.dwOwningPid != 0)
            owners.push_back(static_cast<ProcessId>(row.dwOwningPid));
    }
}

} // namespace

// ".exe" and case are ignored on both sides, so "tool" and "TOOL.exe" both match a process
// "tool.exe".
std::vector<ProcessId> FindProcessesByName(const std::string& name)
{
    const std::wstring wanted = WithoutExe(text::Utf8ToWideLenient(name));
    if (wanted.empty())
        return {};
    return Snapshot([&](::DWORD, const std::wstring& exe) { return SameText(WithoutExe(exe), wanted); });
}

std::vector<ProcessId> FindProcessesRunning(const std::string& program)
{
    // Matches the full image path against the absolute form of program, ignoring case. Processes
    // that cannot be opened never match.
    const std::wstring wanted = FullPath(text::Utf8ToWideLenient(program));
    if (wanted.empty())
        return {};
    return Snapshot([&](::DWORD pid, const std::wstring&) {
        const std::wstring image = ImagePath(pid);
        return !image.empty() && SameText(image, wanted);
    });
}

std::vector<ProcessId> FindProcessesListeningOn(int port)
{
    std::vector<ProcessId> owners;
    // IPv4 and IPv6 owners are merged; sort and unique then list a pid listening on both only
    // once.
    AddListeners<MIB_TCPTABLE_OWNER_PID>(AF_INET, port, owners);
    AddListeners<MIB_TCP6TABLE_OWNER_PID>(AF_INET6, port, owners);
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    return owners;
}

// A process ended this way reports exit code 1.
bool TerminateProcess(ProcessId pid)
{
    // A missing process or missing rights gives false.
    HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<::DWORD>(pid));
    if (!process)
        return false;
    const bool ended = ::TerminateProcess(process, 1);
    ::CloseHandle(process);
    return ended;
}

} // namespace platform
