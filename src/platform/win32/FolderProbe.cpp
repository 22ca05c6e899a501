/*
 * Checks whether this process can create files in a folder by creating a uniquely named,
 * delete-on-close temporary file there and closing it at once, so nothing is left behind.
 */
#include "platform/FolderProbe.h"
#include "platform/TextCodec.h"

#include "Win32Include.h"

#include <string>

namespace platform {

bool FolderProbe::CanWriteIn(const std::string& folder)
{
    std::wstring probe = text::Utf8ToWideLenient(folder);
    if (!probe.empty() && probe.back() != L'\\' && probe.back() != L'/')
        probe += L'\\';
    probe += L".svassistant-write-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
             std::to_wstring(::GetTickCount64());
    // CREATE_NEW never opens an existing file; the handle's close removes it.
    const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // Any failure to create the file counts as not writable.
    if (file == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(file);
    return true;
}

} // namespace platform
