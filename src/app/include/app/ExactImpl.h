#pragma once
// Unpacks one archive by running the 7z command-line tool as a hidden child on a
// detached worker thread, and reports to the caller's window:
//
//   WM_EXTRACT_PROGRESS (2030)  wParam = percentage read from the tool's output
//   WM_EXTRACT_RESULT   (2031)  wParam = 100 on success, 0 on failure
//
// Both carry lParam 0. Progress messages come in the order the tool printed
// them and always before the result. The tool's exit code alone decides the
// result. The tool is "7z" beside the program first, then on PATH; it runs in the
// caller's job so that it ends with the program.

#include "platform/WinTypes.h"

#include <string>

namespace platform {
class Job;
}

constexpr platform::UINT WM_EXTRACT_PROGRESS = 2030;
constexpr platform::UINT WM_EXTRACT_RESULT = 2031;

class CExactImpl {
public:
    using HWND = platform::HWND;
    using HJOB = platform::Job*;

    // What one run of the worker came to (for callers that run it themselves).
    struct ExtractOutcome {
        bool started = false;   // the tool ran
        int exitCode = -1;      // its exit code (128 + signal when a signal ended it)
    };

    // What a chunk of the tool's output asks for.
    enum class ChunkAction {
        ReadOn,      // nothing to post
        Progress,    // post the (possibly unchanged) progress
        Finished,    // "Everything is Ok": progress is 100, stop reading
    };

    // Returns false, without a thread, message or log line, when strFile is not
    // an existing file; otherwise starts the worker and returns true. strDir must
    // exist; an empty password leaves the -p switch out. hJob may be null.
    bool DoExtract(HWND hWnd, HJOB hJob, const std::wstring& strFile, const std::wstring& strDir,
                   const std::wstring& strPassword);

    // The worker itself: runs the tool, posts the messages, returns the outcome.
    static ExtractOutcome extractFileThread(HWND hWnd, HJOB hJob, std::wstring strFile, std::wstring strDir,
                                            std::wstring strPassword);

    // 7z x "<file>" [-p"<password>"] -o"<dir>" -bso0 -bsp1 -aoa
    static std::wstring BuildCommandLine(const std::wstring& strFile, const std::wstring& strDir,
                                         const std::wstring& strPassword);
    // Applies the "%" rule to one chunk; updates progress when it holds a number.
    static ChunkAction ParseChunk(const std::string& chunk, int& progress);
};
