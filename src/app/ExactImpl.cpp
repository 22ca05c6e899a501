#include "app/ExactImpl.h"

#include "diag/Log.h"
#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/EventLoop.h"
#include "platform/Job.h"
#include "platform/ThreadSignalStack.h"
#include "support/SysUtils.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kPipeSizeHint = 0x80000;
constexpr size_t kReadBufferSize = 16384;

std::string Utf8(const std::wstring& text)
{
    return util::WideToMultiByte(text, util::CP_UTF8);
}

// The line puts each value between quotes as it is. A value holding a double
// quote (or ending in a backslash, which escapes the closing quote) would end
// its argument early and hand the rest to the tool as switches of its own.
bool KeepsItsArguments(const std::wstring& commandLine, const std::wstring& strFile, const std::wstring& strDir,
                       const std::wstring& strPassword)
{
    std::vector<std::string> expected = { "7z", "x", Utf8(strFile) };
    if (!strPassword.empty())
        expected.push_back("-p" + Utf8(strPassword));
    expected.push_back("-o" + Utf8(strDir));
    expected.insert(expected.end(), { "-bso0", "-bsp1", "-aoa" });
    return platform::CommandLine::Split(Utf8(commandLine)) == expected;
}

// Reads a decimal number as strtol would: leading white space and a sign, then
// digits up to the first other character. False when there are no digits.
bool ReadNumber(const std::string& text, int& value)
{
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos])))
        return false;
    long number = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        number = number * 10 + (text[pos] - '0');
        if (number > INT_MAX)
            return false;
        ++pos;
    }
    value = static_cast<int>(negative ? -number : number);
    return true;
}

void Post(platform::HWND hWnd, platform::UINT message, platform::WPARAM wParam)
{
    platform::PostMessage(hWnd, message, wParam, 0);
}

// Once we stop listening the tool may still print; reading on (and dropping it)
// keeps it from blocking on a full pipe while we wait for it to end.
void DrainOutput(platform::ChildProcess& tool, std::vector<char>& buffer)
{
    while (tool.Read(buffer.data(), buffer.size()) > 0) {
    }
}

// Reads the tool's output until it ends; posts progress. Returns the progress reached.
int PumpOutput(platform::HWND hWnd, platform::ChildProcess& tool)
{
    int progress = 0;
    std::vector<char> buffer(kReadBufferSize);
    for (;;) {
        long got = tool.Read(buffer.data(), kReadBufferSize - 1);
        if (got == 0) {
            SVLOG("extractFileThread : Pipe closed, no more data to read");
            break;
        }
        if (got < 0) {
            SVLOG("extractFileThread : ReadFile failed with error code %d", tool.LastError());
            tool.CloseOutput();   // the tool must not block on a pipe nobody reads
            break;
        }
        buffer[static_cast<size_t>(got)] = '\0';
        std::string chunk(buffer.data());   // the tool's text ends at a zero byte
        SVLOG("extractFileThread : 7z output: %s", chunk.c_str());
        CExactImpl::ChunkAction action = CExactImpl::ParseChunk(chunk, progress);
        if (action == CExactImpl::ChunkAction::Progress) {
            Post(hWnd, WM_EXTRACT_PROGRESS, static_cast<platform::WPARAM>(progress));
            SVLOG("extractFileThread : Progress %d%%", progress);
        } else if (action == CExactImpl::ChunkAction::Finished) {
            Post(hWnd, WM_EXTRACT_PROGRESS, 100);
            SVLOG("extractFileThread : Everything is Ok, set progress to 100%%");
            DrainOutput(tool, buffer);
            break;
        }
    }
    return progress;
}

} // namespace

bool CExactImpl::DoExtract(HWND hWnd, HJOB hJob, const std::wstring& strFile, const std::wstring& strDir,
                           const std::wstring& strPassword)
{
    if (!util::IsFileExist(strFile.c_str()))
        return false;
    SVLOGW(L"DoExtract strFile:%s,strDir:%s", strFile.c_str(), strDir.c_str());
    std::thread(extractFileThread, hWnd, hJob, strFile, strDir, strPassword).detach();
    return true;
}

std::wstring CExactImpl::BuildCommandLine(const std::wstring& strFile, const std::wstring& strDir,
                                          const std::wstring& strPassword)
{
    std::wstring commandLine = L"7z x \"" + strFile + L"\"";
    if (!strPassword.empty())
        commandLine += L" -p\"" + strPassword + L"\" -o\"" + strDir;
    else
        commandLine += L" -o\"" + strDir;
    commandLine += L"\" -bso0 -bsp1 -aoa";
    return commandLine;
}

CExactImpl::ChunkAction CExactImpl::ParseChunk(const std::string& chunk, int& progress)
{
    size_t percent = chunk.find('%');
    if (percent == std::string::npos) {
        if (chunk.find("Everything is Ok") == std::string::npos)
            return ChunkAction::ReadOn;
        progress = 100;
        return ChunkAction::Finished;
    }
    if (percent < 3)
        return ChunkAction::ReadOn;
    int number = 0;
    if (ReadNumber(chunk.substr(percent - 3, 3), number))
        progress = number;
    return ChunkAction::Progress;
}

CExactImpl::ExtractOutcome CExactImpl::extractFileThread(HWND hWnd, HJOB hJob, std::wstring strFile,
                                                         std::wstring strDir, std::wstring strPassword)
{
    platform::ThreadSignalStack::EnsureForThisThread();
    ExtractOutcome outcome;
    // The tool is looked for beside the program, which is also where it runs.
    // The folder is the child's alone: this worker never changes the program's
    // current folder, which other threads rely on for relative paths.
    std::string appDir = Utf8(util::GetAppDir());

    std::wstring commandLine = BuildCommandLine(strFile, strDir, strPassword);
    if (!KeepsItsArguments(commandLine, strFile, strDir, strPassword)) {
        SVLOGW(L"extractFileThread : refused, a path or password would leave its quotes: %s", commandLine.c_str());
        Post(hWnd, WM_EXTRACT_RESULT, 0);
        return outcome;
    }

    platform::ChildOptions options;
    options.commandLine = Utf8(commandLine);
    options.output = platform::ChildOutput::Pipe;
    options.pipeSizeHint = kPipeSizeHint;
    options.job = hJob;
    options.currentDir = appDir;
    SVLOGW(L"extractFileThread : CreateProcess start %s", commandLine.c_str());
    platform::ChildProcess tool;
    if (!tool.Start(options)) {
        if (tool.PipeFailed())
            SVLOG("extractFileThread : CreatePipe failed with error code %d", tool.LastError());
        else
            SVLOG("extractFileThread : CreateProcess failed with error code %d", tool.LastError());
        // The page would otherwise wait for a result that never comes.
        Post(hWnd, WM_EXTRACT_RESULT, 0);
        return outcome;
    }
    outcome.started = true;
    if (hJob && !tool.AssignedToJob())
        SVLOG("extractFileThread : AssignProcessToJobObject failed with error code %d", tool.LastError());

    int progress = PumpOutput(hWnd, tool);

    int exitCode = 0;
    if (!tool.Wait(exitCode)) {
        SVLOG("extractFileThread : WaitForSingleObject failed with error code %d", tool.LastError());
        Post(hWnd, WM_EXTRACT_RESULT, 0);
        return outcome;
    }
    outcome.exitCode = exitCode;
    if (exitCode != 0) {
        SVLOG("extractFileThread : 7z failed with exit code %d", exitCode);
        Post(hWnd, WM_EXTRACT_RESULT, 0);
        return outcome;
    }
    if (progress != 100)
        SVLOG("extractFileThread : Process completed successfully, set progress to 100%%");
    Post(hWnd, WM_EXTRACT_RESULT, 100);
    SVLOG("extractFileThread : Extraction completed successfully");
    return outcome;
}
