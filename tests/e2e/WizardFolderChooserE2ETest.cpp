// "更改目录" end to end on a Linux desktop: the real wizard asks the stand-in
// desktop portal on a session bus of the test's own (a real dbus-daemon), then
// a zenity stand-in on PATH, and with no chooser at all takes a typed folder.

#include "WizardFixture.h"
#include "common/DesktopPortal.h"
#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using e2e::WizardRun;

namespace fs = std::filesystem;

namespace {

constexpr int kLimitMs = e2e::kWizardLimitMs;
constexpr int kFolderField = 4003;   // the install page's folder field
constexpr uint32_t kFocused = 0x04;  // a control's flag in the inspection stream

class WizardFolderChooserE2ETest : public e2e::WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        if (!e2e::HaveDisplay())
            GTEST_SKIP() << "DISPLAY is not set: no X server to open windows on";
        fs::create_directories(Bus());
        fs::create_directories(Bin());
        m_bus = svtest::StartSessionBus(Bus());
        ASSERT_NE(m_bus->FirstLine(), "") << "dbus-daemon did not start";
        m_env.erase("SVASSISTANT_FOLDER_CHOOSER");
        m_env["DBUS_SESSION_BUS_ADDRESS"] = m_bus->FirstLine();
    }

    std::string Bus() const { return m_home.Path() + "/bus"; }
    std::string Bin() const { return m_home.Path() + "/bin"; }
    std::string Record() const { return m_home.Path() + "/portal.record"; }
    std::string ZenityRan() const { return Bin() + "/zenity.ran"; }

    // A zenity stand-in first on PATH: it records its run and answers folder.
    void PutZenity(const std::string& folder)
    {
        svtest::WriteText(Bin() + "/zenity", "#!/bin/sh\necho \"$@\" > " + ZenityRan() + "\necho '" + folder + "'\n");
        fs::permissions(Bin() + "/zenity", fs::perms::owner_all);
        m_env["PATH"] = Bin() + ":" + std::getenv("PATH");
    }

    void StartPortal(const std::vector<std::string>& mode)
    {
        m_portal = svtest::StartDesktopPortal(m_bus->FirstLine(), Record(), mode);
        ASSERT_EQ(m_portal->FirstLine(), "ready");
    }

    // Starts the wizard (unless it runs), goes to the install page and clicks "更改目录"; the
    // folder field's text before the click.
    std::string ChangeFolder(WizardRun& run)
    {
        if (run.Pid() <= 0) {
            EXPECT_TRUE(run.Start());
        }
        EXPECT_TRUE(run.WaitForText("一键安装", kLimitMs));
        EXPECT_TRUE(run.Click("一键安装"));
        EXPECT_TRUE(run.WaitForText("更改目录", kLimitMs));
        const auto tree = run.MainTree();
        const std::string before = tree ? e2e::TextOf(*tree, kFolderField) : "";
        EXPECT_TRUE(run.Click("更改目录"));
        return before;
    }

    // The chooser's answer as the wizard logs it on delivery ("chosen",
    // "cancelled", "no chooser"); empty when none came.
    std::string WaitForAnswer()
    {
        const std::string mark = "ChooseFolder answer: ";
        std::string log;
        svtest::WaitFor([&] { return (log = Log()).find(mark) != std::string::npos; },
                        std::chrono::milliseconds(kLimitMs), std::chrono::milliseconds(50));
        const auto at = log.find(mark);
        if (at == std::string::npos)
            return {};
        const auto begin = at + mark.size();
        return log.substr(begin, log.find_first_of("\r\n", begin) - begin);
    }

    // The id of the control at the end of the main window's focus chain (0: none).
    static int FocusedId(const WizardRun& run)
    {
        const auto tree = run.MainTree();
        if (!tree)
            return 0;
        const e2e::Control* at = &*tree;
        for (bool deeper = true; deeper;) {
            deeper = false;
            for (const e2e::Control& child : at->children)
                if (child.flags & kFocused) {
                    at = &child;
                    deeper = true;
                    break;
                }
        }
        return (at->flags & kFocused) ? at->id : 0;
    }

    static std::string FieldText(const WizardRun& run)
    {
        const auto tree = run.MainTree();
        return tree ? e2e::TextOf(*tree, kFolderField) : "";
    }

    std::unique_ptr<svtest::StartedProgram> m_bus;
    std::unique_ptr<svtest::StartedProgram> m_portal;
};

} // namespace

// The portal's folder (a space and CJK in its name, URI-encoded) fills the
// field; the portal was asked for a folder, modal over the main window.
TEST_F(WizardFolderChooserE2ETest, ThePortalsFolderIsTaken)
{
    const std::string chosen = m_home.Path() + "/选 目录";
    StartPortal({"--answer", "file://" + m_home.Path() + "/%E9%80%89%20%E7%9B%AE%E5%BD%95"});
    PutZenity("/from/zenity");
    WizardRun run(m_env);
    ChangeFolder(run);
    ASSERT_TRUE(run.WaitForText(chosen + "/SvAssistant/", kLimitMs)) << LogTail();

    e2e::XWindow main;
    ASSERT_TRUE(e2e::FindVisibleWindow(run.Pid(), 500, main));
    char parent[40];
    std::snprintf(parent, sizeof parent, "x11:%lx", std::stoul(main.id));
    auto asked = svtest::ReadPortalRecord(Record());
    EXPECT_EQ(asked["parent"], parent);
    EXPECT_EQ(asked["title"], "从下面选文件夹目录:");
    EXPECT_EQ(asked["directory"], "true");
    EXPECT_EQ(asked["modal"], "true");
    EXPECT_FALSE(fs::exists(ZenityRan())) << "zenity was run after the portal answered";
}

// A cancel in the portal leaves the folder as it was and opens no other chooser.
TEST_F(WizardFolderChooserE2ETest, ACancelInThePortalChangesNothing)
{
    StartPortal({"--cancel"});
    PutZenity("/from/zenity");
    WizardRun run(m_env);
    const std::string before = ChangeFolder(run);
    ASSERT_NE(before, "");
    ASSERT_EQ(WaitForAnswer(), "cancelled") << LogTail();
    EXPECT_TRUE(fs::exists(Record())) << "the portal was not asked";
    EXPECT_FALSE(fs::exists(ZenityRan())) << "zenity was run after a cancel";
    const auto tree = run.MainTree();
    ASSERT_TRUE(tree);
    EXPECT_EQ(e2e::TextOf(*tree, kFolderField), before);
}

// No portal on the bus: zenity answers.
TEST_F(WizardFolderChooserE2ETest, WithoutAPortalZenityIsAsked)
{
    const std::string chosen = m_home.Path() + "/from zenity";
    PutZenity(chosen);
    WizardRun run(m_env);
    ChangeFolder(run);
    ASSERT_TRUE(run.WaitForText(chosen + "/SvAssistant/", kLimitMs)) << LogTail();
    EXPECT_TRUE(fs::exists(ZenityRan()));
}

// No portal and no chooser program: the field takes the focus, and what is
// typed is the folder.
TEST_F(WizardFolderChooserE2ETest, WithoutAnyChooserTheFolderIsTyped)
{
    m_env["PATH"] = Bin();   // no zenity, no kdialog (the wizard's helpers lie beside it)
    WizardRun run(m_env);
    ASSERT_TRUE(run.Start());
    // The window has the keyboard from the start, as a person's window has.
    e2e::XWindow main;
    ASSERT_TRUE(svtest::WaitFor([&] { return e2e::FindVisibleWindow(run.Pid(), 500, main); },
                                std::chrono::milliseconds(kLimitMs), std::chrono::milliseconds(50)));
    e2e::Xdo("windowfocus --sync " + main.id);
    ChangeFolder(run);
    ASSERT_EQ(WaitForAnswer(), "no chooser") << LogTail();
    ASSERT_TRUE(svtest::WaitFor([&] { return FocusedId(run) == kFolderField; }, std::chrono::milliseconds(kLimitMs),
                                std::chrono::milliseconds(50)))
        << "the folder field did not take the focus; focused: " << FocusedId(run);
    // What the field held is replaced, as a person replaces it (the field's own
    // select-all on focus waits a moment and yields to keys typed before it).
    e2e::Keys("ctrl+a");
    e2e::Xdo("type --delay 30 /srv/typed");
    EXPECT_TRUE(run.WaitForText("/srv/typed", kLimitMs))
        << "the field holds \"" << FieldText(run) << "\"\n" << LogTail();
}
