// The folder chooser: which chooser it asks, what it makes of the answer, and
// the answer coming back through the caller's loop. The desktop portal is a
// stand-in (tests/fixtures/desktop_portal) on a private session bus of its own
// (a real dbus-daemon); zenity and kdialog are scripts on PATH.

#include "app/FolderChooser.h"
#include "app/PortalFolderChooser.h"
#include "app/ToolFolderChooser.h"
#include "common/ScopedEnv.h"
#include "common/DesktopPortal.h"
#include "common/TempFolder.h"
#include "platform/EventLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using app::CDesktopFolderChooser;
using app::FolderAnswer;
using svtest::ScopedEnv;
using svtest::TempFolder;

namespace fs = std::filesystem;

namespace app {

// How gtest shows an answer.
void PrintTo(const FolderAnswer& answer, std::ostream* out)
{
    // Tests CDesktopFolderChooser: which chooser it asks, how it turns an answer into a folder,
    // and delivery of the answer through the caller's message loop. Ask runs the thread's loop
    // until the answer callback or a 60 s timer posts quit. Cases change PATH, the bus address,
    // XDG_RUNTIME_DIR and the chooser variable through ScopedEnv, so each change reverts when its
    // scope ends. Shell scripts named zenity, kdialog or the chooser command record their
    // arguments in files beside them. PrintTo indexes names by the enum value, so the array order
    // must follow FolderAnswer's choices, and it prints non-ASCII characters as '?'.
    const char* names[] = {"Chosen", "Cancelled", "NoChooser"};
    *out << names[int(answer.choice)] << " \"";
    for (wchar_t c : answer.folder)
        *out << (c < 0x80 ? char(c) : '?');
    *out << "\"";
}

} // namespace app

namespace {

void WriteScript(const std::string& path, const std::string& body)
{
    svtest::WriteText(path, "#!/bin/sh\n" + body + "\n");
    // owner_all gives the owner read, write and execute, so the script can run.
    fs::permissions(path, fs::perms::owner_all);
}

// Asks the chooser and runs this thread's loop until it answers (or 60 s pass).
std::optional<FolderAnswer> Ask(app::IFolderChooser& chooser)
{
    // Static because the answer callback is a captureless lambda. It is reset so an earlier answer
    // cannot leak into this call.
    static std::optional<FolderAnswer> s_answer;
    s_answer.reset();
    // If Choose refuses, for example while another request is pending, nullopt is returned without
    // running the loop.
    if (!chooser.Choose(app::kFolderChooserTitle, [](const FolderAnswer& answer) {
            s_answer = answer;
            platform::PostQuitMessage(0);
        }))
        return std::nullopt;
    const auto limit = platform::SetTimer(nullptr, 0, 60000, [](platform::HWND, platform::UINT, platform::UINT_PTR,
                                                                platform::DWORD) { platform::PostQuitMessage(0); });
    platform::RunMessageLoop();
    platform::KillTimer(nullptr, limit);
    // Still empty if the timer ended the loop before an answer came.
    return s_answer;
}

} // namespace

TEST(FolderChooser, TheAnswerOfTheNamedChooserCommandIsTakenWhenItIsAnAbsoluteFolder)
{
    TempFolder folder;
    const std::string script = folder / "chooser";
    // Trailing slashes are trimmed except for the root, and only the first line is read. A nonzero
    // exit cancels even with output, and empty output or a relative path cancels.
    const std::pair<const char*, FolderAnswer> cases[] = {
        {"echo /media/d/Apps", FolderAnswer::Chosen(L"/media/d/Apps")},
        {"echo /media/d/Apps/", FolderAnswer::Chosen(L"/media/d/Apps")},
        {"printf '/media/d/中文 目录\\nsecond line\\n'", FolderAnswer::Chosen(L"/media/d/中文 目录")},
        {"echo /", FolderAnswer::Chosen(L"/")},
        {"echo /media/d/Apps; exit 1", FolderAnswer::Cancelled()},
        {"exit 0", FolderAnswer::Cancelled()},   // nothing chosen
        {"echo relative/path", FolderAnswer::Cancelled()},
    };
    const ScopedEnv chooser(app::kFolderChooserVariable, script);
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        WriteScript(script, body);
        CDesktopFolderChooser desktop;
        EXPECT_EQ(Ask(desktop), expected);
    }
}

TEST(FolderChooser, TheToolsAreAskedForAFolderWithTheTitle)
{
    TempFolder bin;
    const ScopedEnv path("PATH", bin.Path());
    // With an empty PATH folder there is no tool, so the command line is "".
    EXPECT_EQ(app::CToolFolderChooser::CommandLineFor(app::kFolderChooserTitle), "");

    // With only kdialog present, it is used with --title and --getexistingdirectory.
    WriteScript(bin / "kdialog", "echo \"$@\" > " + (bin / "kdialog.args") + "; echo /from/kdialog");
    EXPECT_EQ(app::CToolFolderChooser::Run(app::CToolFolderChooser::CommandLineFor(L"t")),
              FolderAnswer::Chosen(L"/from/kdialog"));
    EXPECT_NE(svtest::ReadText(bin / "kdialog.args").find("--title t --getexistingdirectory"), std::string::npos);

    // Once zenity is also present, it is chosen over kdialog.
    WriteScript(bin / "zenity", "echo \"$@\" > " + (bin / "zenity.args") + "; echo /from/zenity");
    EXPECT_EQ(app::CToolFolderChooser::Run(app::CToolFolderChooser::CommandLineFor(app::kFolderChooserTitle)),
              FolderAnswer::Chosen(L"/from/zenity"));
    EXPECT_EQ(svtest::ReadText(bin / "zenity.args"), "--file-selection --directory --title=从下面选文件夹目录:\n");
}

// Which chooser answers, from the desktop portal down to typing the folder.
TEST(FolderChooser, ThePortalIsAskedFirstAndTheNextChooserOnlyWhenItCannotAsk)
{
    enum class Bus { None, ByVariable, InRuntimeFolder };
    struct Case {
        const char* what;
        Bus bus;
        std::vector<std::string> portal;   // the stand-in's mode; empty: no portal on the bus
        std::vector<std::string> tools;    // chooser programs on PATH
        FolderAnswer expected;
        bool portalAsked;
        const char* toolRun;               // the program that ran, or null
    };
    const FolderAnswer fromZenity = FolderAnswer::Chosen(L"/from/zenity");
    const FolderAnswer fromKdialog = FolderAnswer::Chosen(L"/from/kdialog");
    // The portal's answer is final, even a cancel or a remote place. The next chooser runs only
    // when the portal ends the request otherwise, leaves the bus, has no file chooser or is
    // absent. zenity comes before kdialog, and with nothing available the answer is NoChooser.
    const Case cases[] = {
        {"the portal's folder, URI-encoded", Bus::ByVariable,
         {"--answer", "file:///media/d/%E4%B8%AD%E6%96%87%20%E7%9B%AE%E5%BD%95/"}, {"zenity"},
         FolderAnswer::Chosen(L"/media/d/中文 目录"), true, nullptr},
        {"the portal on the bus of the runtime folder", Bus::InRuntimeFolder, {"--answer", "file:///srv/models"},
         {"zenity"}, FolderAnswer::Chosen(L"/srv/models"), true, nullptr},
        {"cancelled in the portal", Bus::ByVariable, {"--cancel"}, {"zenity"}, FolderAnswer::Cancelled(), true,
         nullptr},
        {"the portal answers a remote place", Bus::ByVariable, {"--answer", "sftp://host/srv/models"}, {"zenity"},
         FolderAnswer::Cancelled(), true, nullptr},
        {"the portal ends the request otherwise", Bus::ByVariable, {"--other"}, {"zenity"}, fromZenity, true,
         "zenity"},
        {"the portal leaves the bus while asking", Bus::ByVariable, {"--vanish"}, {"zenity"}, fromZenity, true,
         "zenity"},
        {"a portal without a file chooser", Bus::ByVariable, {"--no-chooser"}, {"zenity", "kdialog"}, fromZenity,
         false, "zenity"},
        {"no portal on the bus", Bus::ByVariable, {}, {"zenity"}, fromZenity, false, "zenity"},
        {"no portal, only kdialog", Bus::ByVariable, {}, {"kdialog"}, fromKdialog, false, "kdialog"},
        {"no session bus", Bus::None, {}, {"zenity"}, fromZenity, false, "zenity"},
        {"no portal and no chooser program", Bus::ByVariable, {}, {}, FolderAnswer::NoChooser(), false, nullptr},
        {"nothing at all", Bus::None, {}, {}, FolderAnswer::NoChooser(), false, nullptr},
    };
    // The chooser variable is unset so only the portal and the tools decide.
    const ScopedEnv noCustom(app::kFolderChooserVariable, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string runtime = folder / "run";
        const std::string bin = folder / "bin";
        fs::create_directories(runtime);
        fs::create_directories(bin);
        std::unique_ptr<svtest::StartedProgram> bus;
        std::string address;
        if (c.bus != Bus::None) {
            bus = svtest::StartSessionBus(runtime);
            // The first line dbus-daemon prints is its address.
            address = bus->FirstLine();
            ASSERT_NE(address, "") << "dbus-daemon did not start";
        }
        // ByVariable exports the address. InRuntimeFolder leaves it unset and points
        // XDG_RUNTIME_DIR at the folder where the bus was started. Otherwise XDG_RUNTIME_DIR
        // points at bin, where no bus exists.
        const ScopedEnv busVariable("DBUS_SESSION_BUS_ADDRESS",
                                    c.bus == Bus::ByVariable ? address.c_str() : nullptr);
        const ScopedEnv runtimeFolder("XDG_RUNTIME_DIR", c.bus == Bus::InRuntimeFolder ? runtime : bin);
        std::unique_ptr<svtest::StartedProgram> portal;
        const std::string record = folder / "portal.record";
        if (!c.portal.empty()) {
            // The record file is written only when the portal is asked, so its existence is
            // checked against portalAsked.
            portal = svtest::StartDesktopPortal(address, record, c.portal);
            // Waits for "ready" so the portal is registered before the chooser asks.
            ASSERT_EQ(portal->FirstLine(), "ready");
        }
        for (const std::string& tool : c.tools)
            WriteScript(bin + "/" + tool, "echo \"$@\" > " + bin + "/" + tool + ".ran; echo /from/" + tool);
        const ScopedEnv path("PATH", bin);

        CDesktopFolderChooser desktop;
        EXPECT_EQ(Ask(desktop), c.expected);

        EXPECT_EQ(fs::exists(record), c.portalAsked);
        if (c.portalAsked) {
            auto asked = svtest::ReadPortalRecord(record);
            EXPECT_EQ(asked["title"], "从下面选文件夹目录:");
            EXPECT_EQ(asked["parent"], "") << "no window here";
            EXPECT_EQ(asked["directory"], "true");
            EXPECT_EQ(asked["modal"], "true");
            // The handle token starts with "svassistant", and the request path ends with that
            // token.
            EXPECT_EQ(asked["handle_token"].rfind("svassistant", 0), 0u) << asked["handle_token"];
            EXPECT_TRUE(asked["request"].ends_with("/" + asked["handle_token"])) << asked["request"];
        }
        // A .ran file marks which tool ran, and at most the expected one may exist.
        for (const char* tool : {"zenity", "kdialog"})
            EXPECT_EQ(fs::exists(bin + "/" + tool + ".ran"), c.toolRun && std::string(c.toolRun) == tool)
                << tool;
    }
}

TEST(FolderChooser, APortalURIBecomesALocalFolder)
{
    // Only the file scheme with an empty or localhost host is accepted. The path is
    // percent-decoded as UTF-8 and its trailing slashes are trimmed except for the root. An
    // escaped slash, another host, another scheme, a plain path, invalid UTF-8 or an empty string
    // gives "".
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"file:///media/d/Apps", L"/media/d/Apps"},
        {"file:///media/d/Apps///", L"/media/d/Apps"},
        {"file:///", L"/"},
        {"file://localhost/srv/a%20b", L"/srv/a b"},
        {"file:///srv/%E6%A8%A1%E5%9E%8B", L"/srv/模型"},
        {"file:///srv/a%2Fb", L""},        // an escaped separator is no name
        {"file://otherhost/srv", L""},
        {"sftp://host/srv", L""},
        {"/srv/plain/path", L""},
        {"file:///srv/%FF%FE", L""},       // not UTF-8
        {"", L""},
    };
    for (const auto& [uri, expected] : cases) {
        SCOPED_TRACE(uri);
        EXPECT_EQ(app::CPortalFolderChooser::FolderOfUri(uri), expected);
    }
}

TEST(FolderChooser, OneChooserAtATimeAndADestroyedChooserDropsItsAnswer)
{
    TempFolder folder;
    const std::string script = folder / "chooser";
    // The script sleeps 1 s, so its answer is still pending while the checks below run.
    WriteScript(script, "sleep 1; echo /slow");
    const ScopedEnv chooser(app::kFolderChooserVariable, script);
    {
        // Destroyed before its script answers, so its callback must never run.
        CDesktopFolderChooser gone;
        EXPECT_TRUE(gone.Choose(L"t", [](const FolderAnswer&) { ADD_FAILURE() << "a destroyed chooser answered"; }));
    }
    CDesktopFolderChooser desktop;
    int answers = 0;
    EXPECT_TRUE(desktop.Choose(L"t", [&](const FolderAnswer& answer) {
        ++answers;
        EXPECT_EQ(answer, FolderAnswer::Chosen(L"/slow"));
        platform::PostQuitMessage(0);
    }));
    // A second request while one is pending is refused.
    EXPECT_FALSE(desktop.Choose(L"t", [](const FolderAnswer&) {}));
    platform::RunMessageLoop();
    EXPECT_EQ(answers, 1);
    // Once answered, the chooser accepts a new request.
    EXPECT_EQ(Ask(desktop), FolderAnswer::Chosen(L"/slow")) << "free again once answered";
}

TEST(FolderChooser, TheScriptedChooserAnswersInOrderThroughTheLoop)
{
    // Answers are given in order, and "" becomes Cancelled. Past the end, every answer is
    // Cancelled, and each ask records its title, three here.
    app::CScriptedFolderChooser scripted({L"/a", L""});
    EXPECT_EQ(Ask(scripted), FolderAnswer::Chosen(L"/a"));
    EXPECT_EQ(Ask(scripted), FolderAnswer::Cancelled());
    EXPECT_EQ(Ask(scripted), FolderAnswer::Cancelled()) << "no answers left: cancelled";
    EXPECT_EQ(scripted.Titles().size(), 3u);
}
