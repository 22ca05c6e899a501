// Atomic replace on Windows: a temporary file beside the target, flushed, then
// renamed over it with MoveFileExW (MOVEFILE_REPLACE_EXISTING), which is one
// rename of the folder entry. ReplaceFileW is not used: it would keep the old
// file's attributes, which our own files do not need, but it takes the old
// file away before the new one is in place (wine does it in two steps, and a
// reader then finds no file at all). Windows refuses to replace a file
// another program holds open without sharing its deletion (most readers do),
// so a refused replace is tried again for a moment.

#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

#include "Win32Include.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace platform {

namespace {

constexpr int kAttempts = 100;
constexpr ::DWORD kPauseMs = 20;

std::wstring Wide(const std::string& path)
{
    return text::Utf8ToWideLenient(path);
}

std::string ErrorText(::DWORD code)
{
    wchar_t* message = nullptr;
    const ::DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring text = length ? std::wstring(message, length) : L"error " + std::to_wstring(code);
    if (message)
        ::LocalFree(message);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.'))
        text.pop_back();
    return text::WideToUtf8(text);
}

bool WriteAll(HANDLE file, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ::DWORD chunk = static_cast<::DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
        ::DWORD wrote = 0;
        if (!::WriteFile(file, data.data() + done, chunk, &wrote, nullptr) || wrote == 0)
            return false;
        done += wrote;
    }
    return true;
}

bool IsBusy(::DWORD code)
{
    return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION ||
           code == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// Puts temp in target's place; 0 or the last error.
::DWORD Swap(const std::wstring& temp, const std::wstring& target)
{
    for (int attempt = 0;; ++attempt) {
        if (::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return 0;
        const ::DWORD code = ::GetLastError();
        if (!IsBusy(code) || attempt + 1 >= kAttempts)
            return code;
        ::Sleep(kPauseMs);
    }
}

} // namespace

bool AtomicFile::Replace(const std::string& path, const std::string& data, FileAccess, std::string& error)
{
    const std::wstring target = Wide(path);
    const ::DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = path + ": is a folder";
        return false;
    }
    // Unique per process and call, so threads and processes never share a temp file.
    static std::atomic<unsigned> counter{0};
    const std::wstring temp =
        target + L".tmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
    HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = text::WideToUtf8(temp) + ": " + ErrorText(::GetLastError());
        return false;
    }
    const bool written = WriteAll(file, data) && ::FlushFileBuffers(file);
    const ::DWORD writeError = ::GetLastError();
    ::CloseHandle(file);
    if (!written) {
        error = text::WideToUtf8(temp) + ": " + ErrorText(writeError);
        ::DeleteFileW(temp.c_str());
        return false;
    }
    if (const ::DWORD code = Swap(temp, target)) {
        error = path + ": " + ErrorText(code);
        ::DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

} // namespace platform
