// Children on Windows: CreateProcessW with the command line rebuilt from its
// arguments, a pipe for standard output and error, and exactly the handles the
// child needs passed on (PROC_THREAD_ATTRIBUTE_HANDLE_LIST).

#include "platform/ChildProcess.h"

#include "platform/CommandLine.h"
#include "platform/Job.h"
#include "platform/TextCodec.h"

#include "Win32Include.h"

#include <cerrno>
#include <cwctype>
#include <memory>
#include <vector>

namespace platform {
namespace {

// Owns one Win32 handle and closes it on Reset, on destruction and when move-assigned over.
// INVALID_HANDLE_VALUE is stored as null, so the bool test and Reset treat both failure values
// alike. Copying is deleted because two owners would close the same handle twice.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() { Reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Closes the handle held here first, then swaps, which leaves other empty.
    Handle& operator=(Handle&& other) noexcept
    {
        Reset();
        std::swap(m_handle, other.m_handle);
        return *this;
    }
    HANDLE Get() const { return m_handle; }
    // Lets a creating call write straight into the member. Each caller here uses it only on an
    // empty Handle, because a held handle would be overwritten without being closed.
    HANDLE* Out() { return &m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    void Reset()
    {
        if (m_handle)
            ::CloseHandle(m_handle);
        m_handle = nullptr;
    }

private:
    HANDLE m_handle = nullptr;
};

// True only for an existing path that is not a directory. A missing path and a failed query both
// give false.
bool IsFile(const std::wstring& path)
{
    const ::DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A dot counts only when no slash or backslash follows it. For "dir.v2\tool", rfind finds the dot
// at 3 and a backslash follows, so the result is false; "tool.cmd" gives true.
bool HasExtension(const std::wstring& name)
{
    const size_t dot = name.rfind(L'.');
    return dot != std::wstring::npos && name.find_first_of(L"\\/", dot) == std::wstring::npos;
}

// name itself, then name.exe when name has no extension.
std::wstring ExistingProgram(const std::wstring& candidate)
{
    if (IsFile(candidate))
        return candidate;
    if (!HasExtension(candidate) && IsFile(candidate + L".exe"))
        return candidate + L".exe";
    // Empty means neither form exists; callers treat that as not found.
    return {};
}

// The folder of the running executable, with its trailing separator. A length equal to the buffer
// size means the name was cut short, so that case gives empty too. With no separator, npos + 1
// wraps to 0 and the result is empty.
std::wstring ProgramDir()
{
    std::vector<wchar_t> buffer(32768);
    const ::DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<::DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size())
        return {};
    std::wstring path(buffer.data(), length);
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// The first call returns the size including the terminating null, and the second returns the
// length without it. So length < size means success and trims the null. Any other result, such as
// a value that grew between the calls, gives an empty string.
std::wstring EnvironmentVariable(const wchar_t* name)
{
    const ::DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    const ::DWORD length = ::GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length < size ? length : 0);
    return value;
}

// Ordinal comparison that ignores case and uses no locale rules, so "Path" and "PATH" match.
bool SameName(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

// The program's environment with the given variables set or replaced (names
// compare without regard to case, as Windows does), as a block of
// NUL-terminated entries ending with an empty one.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& overrides)
{
    std::vector<std::pair<std::wstring, std::wstring>> wideOverrides;
    for (const auto& [name, value] : overrides)
        wideOverrides.emplace_back(text::Utf8ToWideLenient(name), text::Utf8ToWideLenient(value));
    std::wstring block;
    if (wchar_t* strings = ::GetEnvironmentStringsW()) {
        // Each entry ends with its own NUL and the block ends with an empty entry, so stepping by
        // wcslen + 1 visits every entry and stops on that empty one.
        for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
            const std::wstring text(entry);
            // Entries such as "=C:=C:\dir" keep the first '=' in the name.
            const std::wstring name = text.substr(0, text.find(L'=', 1));
            bool replaced = false;
            // An inherited variable is dropped when any override has its name, so the override
            // appended below takes its place. Inherited "Path=A" with override {"PATH", "B"}
            // leaves only "PATH=B".
            for (const auto& [overrideName, value] : wideOverrides)
                replaced = replaced || SameName(name, overrideName);
            if (!replaced)
                block += text + L'\0';
        }
        ::FreeEnvironmentStringsW(strings);
    }
    // Overrides go after all inherited entries, in the order given.
    for (const auto& [name, value] : wideOverrides)
        block += name + L'=' + value + L'\0';
    // This NUL, after the last entry's own NUL, ends the block.
    block += L'\0';
    return block;
}

// The line the child's runtime splits back into exactly these arguments, with
// the program found in place of the name that was asked for.
std::wstring BuildCommandLine(const std::wstring& program, const std::vector<std::string>& args)
{
    // The program is always quoted, and it is the path that was found, not what args[0] said. The
    // loop starts at 1 for that reason, and each later argument is quoted before conversion.
    std::wstring line = L"\"" + program + L"\"";
    for (size_t i = 1; i < args.size(); ++i)
        line += L" " + text::Utf8ToWideLenient(CommandLine::Quote(args[i]));
    return line;
}

// Opened inheritable for both reading and writing. It is always the child's standard input, and
// also its output when there is no pipe.
Handle OpenNullDevice()
{
    SECURITY_ATTRIBUTES inheritable { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
    return Handle(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inheritable, OPEN_EXISTING, 0, nullptr));
}

// A thread attribute list that passes on only the given handles.
class InheritList {
public:
    // The first call only reports the size needed for one attribute, the storage is sized to it,
    // and the second call builds the list there. m_handles keeps the array given to the attribute
    // for as long as the list exists.
    bool Init(std::vector<HANDLE> handles)
    {
        m_handles = std::move(handles);
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        m_storage.resize(size);
        m_list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_storage.data());
        if (!::InitializeProcThreadAttributeList(m_list, 1, 0, &size)) {
            // Left null so the destructor does not delete a list that was never initialised.
            m_list = nullptr;
            return false;
        }
        return ::UpdateProcThreadAttribute(m_list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, m_handles.data(),
                                           m_handles.size() * sizeof(HANDLE), nullptr, nullptr);
    }
    ~InheritList()
    {
        if (m_list)
            ::DeleteProcThreadAttributeList(m_list);
    }
    LPPROC_THREAD_ATTRIBUTE_LIST Get() const { return m_list; }

private:
    std::vector<HANDLE> m_handles;
    // Raw memory that holds the attribute list; m_list points into it.
    std::vector<unsigned char> m_storage;
    LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
};

} // namespace

// Empty until Start succeeds for a child that is not detached. output also stays empty when the
// output mode is not Pipe.
struct ChildProcess::Impl {
    Handle process;
    Handle output;
};

ChildProcess::ChildProcess()
    : m_impl(std::make_unique<Impl>())
{
}

// Only the read end is closed here. The process handle closes with Impl, and the child is neither
// waited for nor ended.
ChildProcess::~ChildProcess()
{
    CloseOutput();
}

// A name holding a separator is checked as given and then with ".exe", and is returned unchanged
// when missing, so Start's IsFile check reports it. A bare name is tried in the executable's
// folder, then in each PATH entry in order; the current directory is not searched. For "git" with
// PATH "C:\a;;C:\b\", the tries are ProgramDir + "git", "C:\a\git", "C:\a\git.exe", then
// "C:\b\git" and so on. The first hit wins, and no hit gives empty.
std::string ChildProcess::FindProgram(const std::string& name)
{
    const std::wstring wide = text::Utf8ToWideLenient(name);
    if (wide.empty())
        return {};
    if (wide.find_first_of(L"\\/") != std::wstring::npos) {
        const std::wstring found = ExistingProgram(wide);
        return found.empty() ? name : text::WideToUtf8(found);
    }
    std::wstring found = ExistingProgram(ProgramDir() + wide);
    const std::wstring path = EnvironmentVariable(L"PATH");
    size_t start = 0;
    // Using <= visits the entry after the last ';'. An empty PATH makes one pass with an empty
    // entry, which is skipped.
    while (found.empty() && start <= path.size()) {
        size_t end = path.find(L';', start);
        if (end == std::wstring::npos)
            end = path.size();
        const std::wstring dir = path.substr(start, end - start);
        // Empty entries from ";;" or a leading or trailing ';' are skipped. A backslash is added
        // only when the entry does not already end in a separator.
        if (!dir.empty())
            found = ExistingProgram(dir + (dir.back() == L'\\' || dir.back() == L'/' ? L"" : L"\\") + wide);
        start = end + 1;
    }
    return text::WideToUtf8(found);
}

bool ChildProcess::Start(const ChildOptions& options)
{
    const std::vector<std::string> args = CommandLine::Split(options.commandLine);
    // Without a program name, nothing is created before failing.
    if (args.empty() || args[0].empty()) {
        m_lastError = ERROR_INVALID_PARAMETER;
        return false;
    }
    const std::string found = FindProgram(args[0]);
    const std::wstring program = text::Utf8ToWideLenient(found);
    // found can be non-empty but missing when the name held a separator.
    if (found.empty() || !IsFile(program)) {
        m_lastError = ERROR_FILE_NOT_FOUND;
        return false;
    }
    std::wstring commandLine = BuildCommandLine(program, args);
    const std::wstring currentDir = text::Utf8ToWideLenient(options.currentDir);
    const std::wstring environment = EnvironmentBlock(options.environment);

    // Needed on every start, since standard input always reads from it.
    Handle nullDevice = OpenNullDevice();
    if (!nullDevice) {
        m_lastError = static_cast<int>(::GetLastError());
        return false;
    }
    Handle readEnd;
    Handle writeEnd;
    if (options.output == ChildOutput::Pipe) {
        SECURITY_ATTRIBUTES inheritable { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
        // Both ends are created inheritable, then the read end's flag is cleared, so only the
        // write end can reach the child. pipeSizeHint goes through as the pipe's buffer size.
        // m_pipeFailed tells this failure apart from the others.
        if (!::CreatePipe(readEnd.Out(), writeEnd.Out(), &inheritable,
                          static_cast<::DWORD>(options.pipeSizeHint))
            || !::SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0)) {
            m_lastError = static_cast<int>(::GetLastError());
            m_pipeFailed = true;
            return false;
        }
    }
    // Without a pipe, both standard output and standard error go to the null device.
    const HANDLE outputHandle = writeEnd ? writeEnd.Get() : nullDevice.Get();
    InheritList inherit;
    // Holds exactly the handles set as standard handles. Inheritance is switched on in
    // CreateProcessW, but only these reach the child.
    std::vector<HANDLE> passed { nullDevice.Get() };
    if (writeEnd)
        passed.push_back(writeEnd.Get());
    if (!inherit.Init(passed)) {
        m_lastError = static_cast<int>(::GetLastError());
        return false;
    }

    STARTUPINFOEXW startup {};
    // The extended size, together with EXTENDED_STARTUPINFO_PRESENT, makes CreateProcessW read
    // lpAttributeList.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdInput = nullDevice.Get();
    startup.StartupInfo.hStdOutput = outputHandle;
    startup.StartupInfo.hStdError = outputHandle;
    startup.lpAttributeList = inherit.Get();

    // A detached child never joins the job, even when one is given.
    const bool inJob = options.job && !options.detached;
    ::DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW;
    if (inJob)
        flags |= CREATE_SUSPENDED;   // runs only once it is inside the job
    PROCESS_INFORMATION info {};
    // The command line goes in as a writable buffer, as CreateProcessW requires.
    // CREATE_UNICODE_ENVIRONMENT matches the wide block built above.
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                          const_cast<wchar_t*>(environment.c_str()),
                          currentDir.empty() ? nullptr : currentDir.c_str(), &startup.StartupInfo, &info)) {
        m_lastError = static_cast<int>(::GetLastError());
        return false;
    }
    // Wrapping both handles closes them on every return path. The thread handle is only needed to
    // resume a suspended child.
    Handle process(info.hProcess);
    Handle thread(info.hThread);
    // No pid is kept and the process handle closes on return, so HasExited reports true at once
    // and the child runs unwatched.
    if (options.detached) {
        m_exited = true;
        return true;
    }
    m_pid = static_cast<ProcessId>(info.dwProcessId);
    if (inJob) {
        // Job sets ESRCH when the job is no longer registered or the process cannot be opened.
        // Then the child is ended while still suspended and never runs its own code. On any other
        // failure the child is resumed outside the job, and Start still returns true with
        // m_lastError set.
        m_assignedToJob = Job::AssignIfAlive(options.job, m_pid);
        if (!m_assignedToJob) {
            // A process of a closed job must not outlive it.
            const bool jobGone = errno == ESRCH;
            m_lastError = jobGone ? ERROR_INVALID_HANDLE : static_cast<int>(::GetLastError());
            if (jobGone)
                ::TerminateProcess(process.Get(), 1);
        }
        ::ResumeThread(thread.Get());
    }
    m_impl->process = std::move(process);
    // The local write end closes when Start returns, so the parent holds no writer. Read then
    // reports end of output once the child and everything that inherited the pipe have closed it.
    m_impl->output = std::move(readEnd);
    return true;
}

// Blocks in ReadFile until data arrives or every writer is gone. Returns the byte count, 0 at end
// of output, or -1 with m_lastError set.
long ChildProcess::Read(char* buffer, size_t size)
{
    if (!m_impl->output) {
        m_lastError = ERROR_INVALID_HANDLE;
        return -1;
    }
    ::DWORD got = 0;
    // The clamp keeps got within the positive range of a 32-bit long.
    const ::DWORD wanted = size > 0x7fffffff ? 0x7fffffff : static_cast<::DWORD>(size);
    if (::ReadFile(m_impl->output.Get(), buffer, wanted, &got, nullptr))
        return static_cast<long>(got);
    const ::DWORD error = ::GetLastError();
    if (error == ERROR_BROKEN_PIPE)
        return 0;   // every writer has gone
    m_lastError = static_cast<int>(error);
    return -1;
}

// Polls without blocking. Once the process is signalled, Wait collects the exit code without
// waiting, so a failed GetExitCodeProcess makes this return false. A child never started counts as
// exited.
bool ChildProcess::HasExited()
{
    if (m_exited || !m_impl->process)
        return true;
    if (::WaitForSingleObject(m_impl->process.Get(), 0) != WAIT_OBJECT_0)
        return false;
    int exitCode = 0;
    return Wait(exitCode);
}

// Blocks only the first time. After that the cached m_exitCode is returned without touching the
// handle.
bool ChildProcess::Wait(int& exitCode)
{
    if (!m_exited) {
        if (!m_impl->process) {
            m_lastError = ERROR_INVALID_HANDLE;
            return false;
        }
        ::DWORD code = 0;
        if (::WaitForSingleObject(m_impl->process.Get(), INFINITE) != WAIT_OBJECT_0
            || !::GetExitCodeProcess(m_impl->process.Get(), &code)) {
            m_lastError = static_cast<int>(::GetLastError());
            return false;
        }
        m_exited = true;
        m_exitCode = static_cast<int>(code);
    }
    exitCode = m_exitCode;
    return true;
}

// Ends the child with exit code 1 but does not mark it exited, so a later Wait collects that 1.
bool ChildProcess::Terminate()
{
    if (m_exited || !m_impl->process) {
        m_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    if (::TerminateProcess(m_impl->process.Get(), 1))
        return true;
    m_lastError = static_cast<int>(::GetLastError());
    return false;
}

void ChildProcess::CloseOutput()
{
    // Reset on an empty Handle does nothing, so repeated calls and the destructor's call change
    // nothing further.
    m_impl->output.Reset();
}

} // namespace platform
