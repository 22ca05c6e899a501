#pragma once
// The folder chooser of "更改目录": an interface, the desktop's chooser behind
// it, and a scripted one for tests.
//
// The desktop chooser runs, in this order of preference:
//   1. the command line in $SVASSISTANT_FOLDER_CHOOSER, when set (end-to-end
//      tests answer the chooser this way; it prints the folder on its first line);
//   2. zenity --file-selection --directory;
//   3. kdialog --getexistingdirectory.
// The tool runs on a worker thread; the answer comes back on the thread that
// asked, through its message loop, so the window keeps painting meanwhile.
// A tool that ends with a non-zero code or prints nothing means "cancelled".

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

// The chooser's title.
constexpr const wchar_t* kFolderChooserTitle = L"从下面选文件夹目录:";
constexpr const char* kFolderChooserVariable = "SVASSISTANT_FOLDER_CHOOSER";

class IFolderChooser {
public:
    // The chosen folder (absolute, without a trailing separator), or empty when cancelled.
    using Done = std::function<void(const std::wstring& folder)>;

    virtual ~IFolderChooser() = default;
    // Shows the chooser and returns at once; done runs later on the calling
    // thread's loop, exactly once. False (and no call) when a chooser is
    // already open or none can be shown.
    virtual bool Choose(const std::wstring& title, Done done) = 0;
};

// The desktop's chooser (see above). Create and use it on a thread that runs a message loop.
class CDesktopFolderChooser : public IFolderChooser {
public:
    CDesktopFolderChooser();
    ~CDesktopFolderChooser() override;

    bool Choose(const std::wstring& title, Done done) override;
    // The command line Choose would run for title; empty when no chooser exists here.
    static std::string CommandLineFor(const std::wstring& title);
    // Runs the command line to its end on the calling thread: the folder it
    // printed on its first line, or empty (cancelled, failed, not absolute).
    static std::wstring RunChooser(const std::string& commandLine);

private:
    struct Pending;
    std::shared_ptr<Pending> m_pending;
};

// Answers from a list, in order (empty: cancelled), on the caller's loop like the desktop one; for tests.
class CScriptedFolderChooser : public IFolderChooser {
public:
    explicit CScriptedFolderChooser(std::vector<std::wstring> answers) : m_answers(std::move(answers)) {}

    bool Choose(const std::wstring& title, Done done) override;
    // The titles it was asked with.
    const std::vector<std::wstring>& Titles() const { return m_titles; }

private:
    std::vector<std::wstring> m_answers;
    std::vector<std::wstring> m_titles;
};

} // namespace app
