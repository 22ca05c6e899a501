#pragma once
// The folder chooser of "更改目录": an interface, the desktop's chooser behind
// it, and a scripted one for tests.
//
// The desktop chooser asks, on Linux, in this order:
//   1. the command line in $SVASSISTANT_FOLDER_CHOOSER, when set (end-to-end
//      tests answer the chooser this way; it prints the folder on its first line);
//   2. the desktop portal's file chooser on the session bus (CPortalFolderChooser);
//   3. zenity --file-selection --directory;
//   4. kdialog --getexistingdirectory;
//   5. nobody: the answer says so, and the folder is typed into its field.
// A later one is asked only when the earlier one is missing or failed; a user's
// cancel in any of them is the answer. Everything runs on a worker thread; the
// answer comes back on the thread that asked, through its message loop, so the
// window keeps painting meanwhile. The platform's part (what is asked, and how)
// lives in posix/DesktopFolderChooser.cpp; a Windows build brings its own.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

// The chooser's title.
constexpr const wchar_t* kFolderChooserTitle = L"从下面选文件夹目录:";
constexpr const char* kFolderChooserVariable = "SVASSISTANT_FOLDER_CHOOSER";

enum class FolderChoice {
    Chosen,      // folder holds the choice
    Cancelled,   // the user closed the chooser without a folder
    NoChooser,   // no chooser could be shown (or every one failed): the folder is typed
};

struct FolderAnswer {
    FolderChoice choice = FolderChoice::Cancelled;
    std::wstring folder;   // absolute, without a trailing separator; only with Chosen

    static FolderAnswer Chosen(std::wstring folder) { return {FolderChoice::Chosen, std::move(folder)}; }
    static FolderAnswer Cancelled() { return {FolderChoice::Cancelled, {}}; }
    static FolderAnswer NoChooser() { return {FolderChoice::NoChooser, {}}; }
    bool operator==(const FolderAnswer&) const = default;
};

class IFolderChooser {
public:
    using Done = std::function<void(const FolderAnswer& answer)>;

    virtual ~IFolderChooser() = default;
    // Shows the chooser and returns at once; done runs later on the calling
    // thread's loop, exactly once. False (and no call) when a chooser is
    // already open.
    virtual bool Choose(const std::wstring& title, Done done) = 0;
};

// The desktop's chooser (see above). Create and use it on a thread that runs a message loop.
class CDesktopFolderChooser : public IFolderChooser {
public:
    // The desktop's choosers asked in order, prepared on the asking thread
    // (it reads the environment and the window there) and run on a worker.
    using Ask = std::function<FolderAnswer()>;

    CDesktopFolderChooser();
    ~CDesktopFolderChooser() override;

    bool Choose(const std::wstring& title, Done done) override;
    // The platform's way of asking for title (per platform).
    static Ask Prepare(const std::wstring& title);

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
