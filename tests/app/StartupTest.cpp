// Start-up rules of the wizard: the skin folder, the -g/--game option and the
// single-instance lock (across real processes).

#include "app/CInstanceLock.h"
#include "app/CSeravonApp.h"
#include "app/SkinFolder.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks three start-up rules: the preference order of ChooseSkinFolder, ParseGameOption over
// argument vectors, and CInstanceLock held across real processes. The lock test forks a child that
// takes the lock. Two pipes order the steps: the child reports, the parent probes, then the parent
// tells the child to exit.
TEST(SkinFolder, DebugFolderThenSkinBesideThenSharedFolder)
{
    svtest::TempFolder temp;
    const std::string root = temp.Path() + "/";
    const std::wstring appDir = std::filesystem::path(root + "bin/").wstring();
    std::filesystem::create_directories(root + "bin");
    // With neither a skin nor a debug folder beside the binary, the shared folder is chosen. A
    // skin folder beside it wins over that, and a debug folder wins over both.
    EXPECT_EQ(ChooseSkinFolder(appDir), appDir + L"../share/svassistant/skin");
    std::filesystem::create_directories(root + "bin/skin");
    EXPECT_EQ(ChooseSkinFolder(appDir), appDir + L"skin");
    std::filesystem::create_directories(root + "bin/debug");
    EXPECT_EQ(ChooseSkinFolder(appDir), appDir + L"../resource/skin");
}

TEST(GameOption, AcceptedInEveryFormAndUnknownOptionsSkipped)
{
    struct Case {
        std::vector<std::string> args;
        std::string game;
    } cases[] = {
        {{"svassistant"}, ""},
        {{"svassistant", "-g", "abc"}, "abc"},
        {{"svassistant", "-gabc"}, "abc"},
        {{"svassistant", "--game", "7"}, "7"},
        {{"svassistant", "--game=8"}, "8"},
        {{"svassistant", "--unknown", "-x", "--game=9", "file"}, "9"},
        {{"svassistant", "file", "--game", "10"}, "10"},   // permutation
        {{"svassistant", "--game"}, ""},                    // value missing
    };
    // Options may follow a positional argument, unknown options are skipped, and "--game" with no
    // value gives "".
    for (const Case& c : cases)
        EXPECT_EQ(CSeravonApp::ParseGameOption(c.args), c.game) << c.args.back();
}

// The lock is taken in a child process; the parent sees it held, and free
// again once the child has ended without unlocking anything itself.
TEST(InstanceLock, SecondHolderRefusedUntilTheFirstProcessEnds)
{
    svtest::TempFolder temp;
    const std::string folder = temp.Path() + "/";
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CInstanceLock lock;
        // The child answers 'y' only if it got the lock.
        const char answer = lock.Acquire(folder, CSeravonApp::kMutexName) == CInstanceLock::Outcome::Acquired ? 'y' : 'n';
        (void)!write(fromChild[1], &answer, 1);
        char go;
        (void)!read(toChild[0], &go, 1);
        // _exit ends the child without running gtest teardown or static destructors, so the lock
        // is released only because the process ends.
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(fromChild[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    {
        CInstanceLock second;
        EXPECT_EQ(second.Acquire(folder, CSeravonApp::kMutexName), CInstanceLock::Outcome::HeldElsewhere);
    }
    ASSERT_EQ(write(toChild[1], "x", 1), 1);
    int status = 0;
    // Reaps the child, so its lock is gone before the third attempt.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    CInstanceLock third;
    EXPECT_EQ(third.Acquire(folder, CSeravonApp::kMutexName), CInstanceLock::Outcome::Acquired);
    // The lock file still exists yet the lock can be taken, so the lock belongs to a process, not
    // to the file's presence.
    EXPECT_TRUE(std::filesystem::exists(folder + CSeravonApp::kMutexName + ".lock"));
    close(toChild[0]); close(toChild[1]); close(fromChild[0]); close(fromChild[1]);
}

TEST(InstanceLock, UnwritableFolderIsAFailureNotAnotherInstance)
{
    CInstanceLock lock;
    // A folder that does not exist gives Failed rather than HeldElsewhere.
    EXPECT_EQ(lock.Acquire("/nonexistent-folder-for-test/", "x"), CInstanceLock::Outcome::Failed);
}

} // namespace
