// The folder chooser: which tool it runs, what it makes of the tool's answer,
// and the answer coming back through the caller's loop.

#include "app/FolderChooser.h"
#include "common/ScopedEnv.h"
#include "common/TempFolder.h"
#include "platform/EventLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using app::CDesktopFolderChooser;
using svtest::ScopedEnv;
using svtest::TempFolder;

namespace fs = std::filesystem;

namespace {

// Writes a shell script for the chooser to run; with the default replace option, owner_all leaves
// the owner able to read, write and run it and gives others no access.
void WriteScript(const std::string& path, const std::string& body)
{
    svtest::WriteText(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
}

// Asks the chooser and runs this thread's loop until it answers (or 60 s pass).
std::optional<std::wstring> Ask(app::IFolderChooser& chooser)
{
    // A static, so the captureless callback can store the answer; it is reset first so an answer
    // left by an earlier call is never returned.
    static std::optional<std::wstring> s_answer;
    s_answer.reset();
    // When Choose refuses, nullopt comes back without running the loop, so a refusal stays
    // distinct from an empty answer, which means cancelled.
    if (!chooser.Choose(app::kFolderChooserTitle, [](const std::wstring& folder) {
            s_answer = folder;
            // The answer comes back through the loop, not from inside Choose, so quitting the loop
            // is what ends the wait.
            platform::PostQuitMessage(0);
        }))
        return std::nullopt;
    // The timer only posts quit; if it wins, s_answer is still empty and nullopt comes back, which
    // fails the callers' has_value checks.
    const auto limit = platform::SetTimer(nullptr, 0, 60000, [](platform::HWND, platform::UINT, platform::UINT_PTR,
                                                                platform::DWORD) { platform::PostQuitMessage(0); });
    platform::RunMessageLoop();
    // The timer is killed so it cannot fire inside a later Ask's loop and end that loop early.
    platform::KillTimer(nullptr, limit);
    return s_answer;
}

} // namespace

// Every rejected answer still calls back, with an empty folder: a trailing slash is dropped except
// on "/", only the first output line counts, a non-zero exit discards what was printed, and a
// relative path is refused.
TEST(FolderChooser, TheAnswerOfTheNamedChooserCommandIsTakenWhenItIsAnAbsoluteFolder)
{
    TempFolder folder;
    const std::string script = folder / "chooser";
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"echo /media/d/Apps", L"/media/d/Apps"},
        {"echo /media/d/Apps/", L"/media/d/Apps"},
        {"printf '/media/d/中文 目录\\nsecond line\\n'", L"/media/d/中文 目录"},
        {"echo /", L"/"},
        {"echo /media/d/Apps; exit 1", L""},   // cancelled
        {"exit 0", L""},                       // nothing chosen
        {"echo relative/path", L""},
    };
    // The variable names the script, so every case runs it instead of a desktop tool.
    const ScopedEnv chooser(app::kFolderChooserVariable, script);
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        WriteScript(script, body);
        // A new chooser for each case, so no case inherits the previous one's pending request.
        CDesktopFolderChooser desktop;
        const auto answer = Ask(desktop);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, expected);
    }
}

TEST(FolderChooser, ZenityIsPreferredThenKdialogAndWithoutEitherNothingIsShown)
{
    TempFolder bin;
    const ScopedEnv noCustom(app::kFolderChooserVariable, nullptr);
    const ScopedEnv path("PATH", bin.Path());
    // With the custom variable unset and a PATH holding an empty folder, neither tool is found:
    // the command line is empty, Choose returns false and the callback never runs.
    EXPECT_EQ(CDesktopFolderChooser::CommandLineFor(app::kFolderChooserTitle), "");
    CDesktopFolderChooser none;
    EXPECT_FALSE(none.Choose(app::kFolderChooserTitle, [](const std::wstring&) { ADD_FAILURE() << "answered"; }));

    WriteScript(bin / "kdialog", "echo \"$@\" > " + (bin / "kdialog.args") + "; echo /from/kdialog");
    // rfind(prefix, 0) == 0 is a prefix test: the command line starts with the tool's name and a
    // space.
    EXPECT_EQ(CDesktopFolderChooser::CommandLineFor(L"t").rfind("kdialog ", 0), 0u);
    CDesktopFolderChooser kdialog;
    EXPECT_EQ(Ask(kdialog), L"/from/kdialog");
    EXPECT_NE(svtest::ReadText(bin / "kdialog.args").find("--getexistingdirectory"), std::string::npos);

    // The second tool is added beside the first, so this answer shows it is preferred over the
    // first even when both are present.
    WriteScript(bin / "zenity", "echo \"$@\" > " + (bin / "zenity.args") + "; echo /from/zenity");
    CDesktopFolderChooser zenity;
    EXPECT_EQ(Ask(zenity), L"/from/zenity");
    // echo "$@" joins the arguments with single spaces and ends with a newline, so this checks the
    // exact argument list, title included.
    EXPECT_EQ(svtest::ReadText(bin / "zenity.args"), "--file-selection --directory --title=从下面选文件夹目录:\n");
}

TEST(FolderChooser, OneChooserAtATimeAndADestroyedChooserDropsItsAnswer)
{
    TempFolder folder;
    const std::string script = folder / "chooser";
    // The one-second sleep keeps the request pending long enough for the refusal and the destroyed
    // chooser to be tested.
    WriteScript(script, "sleep 1; echo /slow");
    const ScopedEnv chooser(app::kFolderChooserVariable, script);
    {
        CDesktopFolderChooser gone;
        // Choose accepts, but the chooser is destroyed at the closing brace; its callback must
        // stay silent even when the script answers during the loop below.
        EXPECT_TRUE(gone.Choose(L"t", [](const std::wstring&) { ADD_FAILURE() << "a destroyed chooser answered"; }));
    }
    CDesktopFolderChooser desktop;
    int answers = 0;
    EXPECT_TRUE(desktop.Choose(L"t", [&](const std::wstring& folder) {
        ++answers;
        EXPECT_EQ(folder, L"/slow");
        platform::PostQuitMessage(0);
    }));
    // A second request is refused while the first script is still sleeping.
    EXPECT_FALSE(desktop.Choose(L"t", [](const std::wstring&) {}));
    platform::RunMessageLoop();
    EXPECT_EQ(answers, 1);
    // Once the callback has run, the same chooser takes a new request.
    EXPECT_EQ(Ask(desktop), L"/slow") << "free again once answered";
}

TEST(FolderChooser, TheScriptedChooserAnswersInOrderThroughTheLoop)
{
    // The answers are handed out in order; after the last one every request is answered with an
    // empty folder.
    app::CScriptedFolderChooser scripted({L"/a", L""});
    EXPECT_EQ(Ask(scripted), L"/a");
    EXPECT_EQ(Ask(scripted), L"");
    EXPECT_EQ(Ask(scripted), L"") << "no answers left: cancelled";
    // A title is recorded for every request, including the one that found no answers left, which
    // makes three.
    EXPECT_EQ(scripted.Titles().size(), 3u);
}
