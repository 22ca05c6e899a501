// Finding and ending processes on Windows, with a real child (wine's or
// Windows' own cmd.exe waiting on a pipe we hold) and a real listening socket.

#include "platform/Processes.h"
#include "platform/TextCodec.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The pid is cast to ProcessId so the search compares values of the same type.
bool Contains(const std::vector<platform::ProcessId>& pids, ::DWORD pid)
{
    return std::find(pids.begin(), pids.end(), static_cast<platform::ProcessId>(pid)) != pids.end();
}

// Joins the system folder with the program name. The length GetSystemDirectoryW returns excludes
// the terminating null, so the string stops at the folder's last character.
std::wstring SystemProgram(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder, length) + L"\\" + name;
}

// cmd.exe reading a line from a pipe nobody writes to: it runs until ended.
class WaitingChild {
public:
    WaitingChild()
    {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        // Both pipe handles are created inheritable; the write end is then made non-inheritable,
        // so the test's handle stays the only write end and only the read end reaches the child.
        HANDLE readEnd = nullptr;
        ::CreatePipe(&readEnd, &m_writeEnd, &inherit, 0);
        ::SetHandleInformation(m_writeEnd, HANDLE_FLAG_INHERIT, 0);
        // With STARTF_USESTDHANDLES the child's input comes from the pipe's read end, so set /p
        // blocks for as long as the test holds the write end open and writes nothing.
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        // Output to the null device: a child holding the test's own output
        // pipe would keep the test runner waiting for its end.
        m_null = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                               nullptr);
        startup.hStdInput = readEnd;
        startup.hStdOutput = m_null;
        startup.hStdError = m_null;
        m_program = SystemProgram(L"cmd.exe");
        // The program path is quoted in case the system folder holds spaces; /c makes cmd end
        // after the single set /p command.
        std::wstring commandLine = L"\"" + m_program + L"\" /q /c set /p line=";
        // Handle inheritance must be on for the child to receive the pipe's read end and the null
        // device. The parent closes its own copies right after, leaving the child as their only
        // holder.
        m_started = ::CreateProcessW(m_program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                     nullptr, nullptr, &startup, &m_info);
        ::CloseHandle(readEnd);
        ::CloseHandle(m_null);
    }
    // Ends the child with code 9 if it started; the write end is closed in every case.
    ~WaitingChild()
    {
        if (m_started) {
            ::TerminateProcess(m_info.hProcess, 9);
            ::CloseHandle(m_info.hThread);
            ::CloseHandle(m_info.hProcess);
        }
        ::CloseHandle(m_writeEnd);
    }

    bool started() const { return m_started; }
    ::DWORD pid() const { return m_info.dwProcessId; }
    // Kept open until destruction, so the test can wait on the child and read its exit code after
    // it has ended.
    HANDLE handle() const { return m_info.hProcess; }
    const std::wstring& program() const { return m_program; }

private:
    // Zero until CreateProcessW fills it in.
    PROCESS_INFORMATION m_info{};
    HANDLE m_writeEnd = nullptr;
    HANDLE m_null = INVALID_HANDLE_VALUE;
    std::wstring m_program;
    bool m_started = false;
};

} // namespace

TEST(ProcessesWin32, AChildIsFoundByNameAndProgramAndEndedWithCodeOne)
{
    WaitingChild child;
    ASSERT_TRUE(child.started());

    // Name lookup ignores case and accepts the name with or without .exe, but matches only whole
    // names. Neither a prefix nor a cut-off extension matches, and an empty name finds nothing.
    for (const char* name : {"cmd", "CMD", "cmd.exe", "Cmd.EXE"})
        EXPECT_TRUE(Contains(platform::FindProcessesByName(name), child.pid())) << name;
    EXPECT_FALSE(Contains(platform::FindProcessesByName("cm"), child.pid()));
    EXPECT_FALSE(Contains(platform::FindProcessesByName("cmd.ex"), child.pid()));
    EXPECT_TRUE(platform::FindProcessesByName("").empty());

    const std::string program = platform::text::WideToUtf8(child.program());
    // The full program path in UTF-8 finds the child; the same path with extra text appended does
    // not.
    EXPECT_TRUE(Contains(platform::FindProcessesRunning(program), child.pid())) << program;
    EXPECT_FALSE(Contains(platform::FindProcessesRunning(program + ".other"), child.pid()));

    ASSERT_TRUE(platform::TerminateProcess(static_cast<platform::ProcessId>(child.pid())));
    // Waits up to 30 seconds for the ended child before reading its exit code, which
    // platform::TerminateProcess must have set to 1.
    ASSERT_EQ(::WaitForSingleObject(child.handle(), 30000), WAIT_OBJECT_0);
    ::DWORD code = 0;
    ::GetExitCodeProcess(child.handle(), &code);
    EXPECT_EQ(code, 1u);
    EXPECT_FALSE(Contains(platform::FindProcessesByName("cmd"), child.pid())) << "an ended process is still listed";
    EXPECT_FALSE(platform::TerminateProcess(static_cast<platform::ProcessId>(0x7FFFFFF0))) << "no such process";
}

TEST(ProcessesWin32, TheOwnerOfAListeningPortIsFound)
{
    // Wine is detected by ntdll exporting wine_get_version; there the owner check cannot pass, so
    // the test is skipped.
    if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        GTEST_SKIP() << "wine lists listening sockets without their owner";
    WSADATA data;
    ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(listener, INVALID_SOCKET);
    // The zeroed address leaves the port at 0, so bind picks a free loopback port, which
    // getsockname then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    int length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ::ntohs(address.sin_port);

    // The owner must appear only while the socket is listening: not after bind alone, and not
    // after the socket is closed.
    EXPECT_FALSE(Contains(platform::FindProcessesListeningOn(port), ::GetCurrentProcessId()))
        << "bound but not listening yet";
    ASSERT_EQ(::listen(listener, 1), 0);
    EXPECT_TRUE(Contains(platform::FindProcessesListeningOn(port), ::GetCurrentProcessId()));
    ::closesocket(listener);
    EXPECT_FALSE(Contains(platform::FindProcessesListeningOn(port), ::GetCurrentProcessId()));
    ::WSACleanup();
}
