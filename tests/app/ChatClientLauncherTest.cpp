// The chat client launcher starts the client detached, in its own folder and
// session, so that it outlives the wizard.

#include "app/ChatClientLauncher.h"
#include "common/TempFolder.h"
#include "common/WaitFor.h"
#include "support/SysUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using svtest::TempFolder;

namespace fs = std::filesystem;

// The fake client is a shell script that records its working folder and its session id. It writes
// the report to a .part file and then renames it, so the wait below never reads a half-written
// file.
TEST(ChatClientLauncher, TheClientStartsDetachedInItsOwnFolderAndSession)
{
    TempFolder install;
    const std::string client = install / "Chatbox/Chatbox";
    const std::string report = install / "started";
    svtest::WriteText(client, "#!/bin/sh\necho \"$(pwd) $(ps -o sid= -p $$ | tr -d ' ')\" > " + report + ".part && mv " +
                                  report + ".part " + report + "\n");
    fs::permissions(client, fs::perms::owner_all);

    app::CDesktopChatClientLauncher launcher;
    ASSERT_TRUE(launcher.Launch(util::MultiByteToWide(client, util::CP_UTF8)));
    ASSERT_TRUE(svtest::WaitFor([&] { return fs::exists(report); }, std::chrono::seconds(60)));
    const std::string text = svtest::ReadText(report);
    const std::string folder = text.substr(0, text.find(' '));
    // Both paths are made canonical first, so links in the temporary path do not make equal
    // folders compare unequal.
    EXPECT_EQ(fs::canonical(folder), fs::canonical(install / "Chatbox"));
    const pid_t session = std::stoi(text.substr(text.find(' ') + 1));
    EXPECT_NE(session, ::getsid(0)) << "the client runs in a session of its own";
}

// A missing executable makes Launch return false. The recording launcher, built to fail, also
// returns false, yet it still records the path it was asked to start.
TEST(ChatClientLauncher, AMissingClientIsNotStarted)
{
    TempFolder install;
    app::CDesktopChatClientLauncher launcher;
    EXPECT_FALSE(launcher.Launch(util::MultiByteToWide(install / "Chatbox/Chatbox", util::CP_UTF8)));
    app::CRecordingChatClientLauncher recording(false);
    EXPECT_FALSE(recording.Launch(L"/x/Chatbox/Chatbox"));
    EXPECT_EQ(recording.Launched(), std::vector<std::wstring>{L"/x/Chatbox/Chatbox"});
}
