// The wizard's model list page end to end: the real program on the test
// display against svservice on loopback, read through its inspection sockets
// and driven with xdotool. Catalogues of 7 and 30 entries (fixtures in
// catalogues/), one of 3,000 with broken entries mixed in, rows whose texts
// do not fit, and a configuration query that fails.

#include "WizardFixture.h"
#include "common/WaitFor.h"
#include "service/ToolRun.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using e2e::Control;
using e2e::WizardPackages;
using e2e::WizardRun;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kLimitMs = e2e::kWizardLimitMs;
constexpr int kPage1 = 3900;
constexpr int kModelList = 3903;
constexpr int kFirstRow = 2065;
constexpr int kRowLabel = 3911;
constexpr int kRowText = 3912;
constexpr int kRowBadge = 3913;
constexpr int kRowInstalledMark = 3914;
constexpr int kInstallButton = 2026;
constexpr int kOpenButton = 2039;
constexpr int kScrollBarType = 101;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The visible vertical scroll bar among the list's children, if any.
const Control* VerticalBar(const Control& list)
{
    for (const Control& child : list.children)
        if (child.type == kScrollBarType && e2e::IsShown(child) && child.bottom - child.top > child.right - child.left)
            return &child;
    return nullptr;
}

int RowCount(const Control& list)
{
    int rows = 0;
    while (list.Find(kFirstRow + rows))
        ++rows;
    return rows;
}

bool Inside(const Control& inner, const Control& outer)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

class WizardListE2ETest : public e2e::WizardTest {
protected:
    std::string CatalogueFile() const { return m_data.Path() + "/catalogue.json"; }
    void ServeCatalogue(const std::string& text) const { std::ofstream(CatalogueFile(), std::ios::binary) << text; }
    // The install record of the packages, served for value too.
    void ServeRecordFor(const std::string& value) const
    {
        const std::string models = m_data.Path() + "/models/";
        fs::copy_file(models + WizardPackages::kValue + ".json", models + value + ".json",
                      fs::copy_options::overwrite_existing);
    }

    // The list page's tree once its rows show.
    std::optional<Control> ListPage(WizardRun& run) const
    {
        if (!run.WaitForId(kFirstRow, kLimitMs))
            return std::nullopt;
        return run.MainTree();
    }
};

// The list ends inside its page with the whole scroll bar; the wheel brings
// the last row whole into the list, and its button installs that model.
TEST_F(WizardListE2ETest, TheLastRowOfSevenAndOfThirtyIsReachedAndWorks)
{
    const std::pair<const char*, int> runs[] = {{"seven", 96}, {"thirty", 96}, {"seven", 144}};
    for (const auto& [catalogue, dpi] : runs) {
        SCOPED_TRACE(std::string(catalogue) + " at " + std::to_string(dpi) + " DPI");
        m_env["SVASSISTANT_DPI"] = std::to_string(dpi);
        const std::string text = ReadFile(std::string(SV_SOURCE_DIR) + "/tests/e2e/catalogues/" + catalogue + ".json");
        ServeCatalogue(text);
        Json::Value parsed;
        std::istringstream in(text);
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &parsed, nullptr));
        const int entries = int(parsed["model"].size());
        const std::string lastValue = parsed["model"][entries - 1]["value"].asString();
        ServeRecordFor(lastValue);

        WizardRun run(m_env);
        ASSERT_TRUE(run.Start());
        const auto tree = ListPage(run);
        ASSERT_TRUE(tree);
        const Control* page = tree->Find(kPage1);
        const Control* list = tree->Find(kModelList);
        ASSERT_TRUE(page && list);
        EXPECT_EQ(RowCount(*list), entries);
        EXPECT_TRUE(Inside(*list, *page)) << "the list reaches below its page (" << list->bottom << " > " << page->bottom
                                          << ")";
        const Control* bar = VerticalBar(*list);
        ASSERT_NE(bar, nullptr) << "no scroll bar for " << entries << " rows";
        EXPECT_TRUE(Inside(*bar, *page)) << "the end of the scroll bar is cut off";

        // A person turns the wheel over the list until the end.
        auto listFound = run.FindId(kModelList);
        ASSERT_TRUE(listFound);
        ASSERT_TRUE(run.MoveOver(*listFound));
        const int lastRow = kFirstRow + entries - 1;
        std::optional<WizardRun::Found> last;
        ASSERT_TRUE(svtest::WaitFor(
            [&] {
                e2e::Xdo("click --repeat 10 --delay 30 5");
                last = run.FindId(lastRow);
                const Control* shownList = last ? last->root.Find(kModelList) : nullptr;
                return shownList && Inside(last->control, *shownList);
            },
            60s, 200ms))
            << "the last row never came whole into the list";

        const Control* button = last->control.Find(kInstallButton);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(run.Click(WizardRun::Found{last->socket, last->root, *button}));
        ASSERT_TRUE(run.WaitForText("立即安装", kLimitMs)) << "the last row's button did nothing";
        if (entries == 7 && dpi == 96) {
            EXPECT_TRUE(run.FindText("支持 Linux 系统")) << "the system line does not name this build's platform";
            EXPECT_FALSE(run.FindText("支持 Windows10, Windows11 及以上系统"));
        }
    }
}

// Entries no row could work with are left out, each with a log line; the rest
// show with their labels, and the program stays up.
TEST_F(WizardListE2ETest, BrokenEntriesAmongThreeThousandAreLeftOut)
{
    constexpr int kEntries = 3000;
    const char* broken[] = {
        R"("just a name")",                        // not an object
        R"({"label": "没有 value", "text": "x"})",  // no "value"
        R"({"value": 42, "label": "数字 value"})",  // "value" not a string
        R"({"value": "bad:1b", "label": 7})",      // "label" not a string
    };
    std::string catalogue = R"({"model": [)";
    int usable = 0;
    for (int i = 0; i < kEntries; ++i) {
        if (i > 0)
            catalogue += ",";
        if (i % 2 == 0) {
            catalogue += R"({"value": "m)" + std::to_string(i) + R"(:1b", "label": "模型 )" + std::to_string(i) +
                         R"(", "text": "说明", "recommend": )" + (i % 10 == 0 ? "true" : "false") + "}";
            ++usable;
        } else {
            catalogue += broken[(i / 2) % 4];
        }
    }
    ServeCatalogue(catalogue + "]}");

    WizardRun run(m_env);
    ASSERT_TRUE(run.Start());
    const auto tree = ListPage(run);
    ASSERT_TRUE(tree);
    const Control* list = tree->Find(kModelList);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(RowCount(*list), usable);
    for (int row = 0; row < usable; ++row) {
        const Control* shown = list->Find(kFirstRow + row);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(e2e::TextOf(*shown, kRowLabel), "模型 " + std::to_string(2 * row)) << "row " << row;
        ASSERT_TRUE(shown->Find(kInstallButton)) << "row " << row;
    }
    const std::string log = Log();
    size_t skipped = 0;
    for (size_t at = log.find("ModelCatalogue entry "); at != std::string::npos;
         at = log.find("ModelCatalogue entry ", at + 1))
        ++skipped;
    EXPECT_EQ(skipped, size_t(kEntries - usable));
    EXPECT_NE(log.find("ModelCatalogue entry 1 skipped: not an object"), std::string::npos);
    EXPECT_NE(log.find("ModelCatalogue entry 7 skipped: a \"label\" that is not a string"), std::string::npos);
    EXPECT_TRUE(run.Running());
}

// The label, the badge and the installed mark follow each other on one line;
// the texts end before the button, and one that does not fit shows whole as a
// tooltip.
TEST_F(WizardListE2ETest, RowTextsKeepClearOfTheMarksAndTheButton)
{
    const std::string longText = "推理能力强的对话模型，擅长数学、编程与逻辑分析，建议十六 GB 内存及独立显卡，"
                                 "首次启动需要一些时间";
    ServeCatalogue(std::string(R"({"model": [{"value": ")") + WizardPackages::kValue +
                   R"j(", "label": "DeepSeek-R1 Distill Qwen (7B)", "text": ")j" + longText +
                   R"(", "recommend": true}, {"value": ")" + WizardPackages::kOtherValue +
                   R"(", "label": "Other 2B", "text": "短说明", "recommend": false}]})");
    const auto installed = svtest::RunTool(svtest::Svtool(), {"install", WizardPackages::kValue}, m_env,
                                           m_home.Path() + "/tool");
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;

    WizardRun run(m_env);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitForText("立即打开", kLimitMs));
    const auto tree = run.MainTree();
    ASSERT_TRUE(tree);
    const Control* row = tree->Find(kFirstRow);
    ASSERT_NE(row, nullptr);
    const Control* label = row->Find(kRowLabel);
    const Control* badge = row->Find(kRowBadge);
    const Control* mark = row->Find(kRowInstalledMark);
    const Control* text = row->Find(kRowText);
    const Control* button = row->Find(kOpenButton);
    ASSERT_TRUE(label && badge && mark && text && button);
    EXPECT_GT(badge->left, label->right) << "the badge covers the label";
    EXPECT_GT(mark->left, badge->right) << "the installed mark covers the badge";
    const int labelMiddle = (label->top + label->bottom) / 2;
    EXPECT_TRUE(mark->top < labelMiddle && labelMiddle < mark->bottom) << "the mark is not on the label's line";
    EXPECT_LT(mark->right, button->left);
    EXPECT_LT(text->right, button->left) << "the description runs under the button";
    EXPECT_EQ(text->Utf8Text(), longText) << "the description keeps its whole text";

    const Control* other = tree->Find(kFirstRow + 1);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->Find(kRowInstalledMark));

    // The pointer over the cut description shows it whole in a tooltip.
    auto description = run.FindId(kRowText);
    ASSERT_TRUE(description);
    ASSERT_TRUE(run.MoveOver(*description));
    std::vector<e2e::XWindow> tips;
    ASSERT_TRUE(svtest::WaitFor([&] { return !(tips = e2e::VisibleWindows("--name PopupTips_miniskin")).empty(); },
                                60s, 100ms))
        << "no tooltip over the cut description";
}

// A failed configuration query leaves "获取模型列表失败" with "重试" in the page;
// once the service answers, "重试" brings the rows.
TEST_F(WizardListE2ETest, FailedQueryOffersARetryThatQueriesAgain)
{
    const std::string catalogue = ReadFile(CatalogueFile());
    fs::remove(CatalogueFile());   // the service answers the query with an error
    WizardRun run(m_env);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitForText("获取模型列表失败，请检查网络。", kLimitMs));
    ASSERT_TRUE(run.Click("确认"));
    ASSERT_TRUE(run.WaitForText("重试", kLimitMs)) << "the page is a dead end after the notice";
    EXPECT_TRUE(run.FindText("获取模型列表失败"));
    EXPECT_FALSE(run.FindText("一键安装"));

    ServeCatalogue(catalogue);
    ASSERT_TRUE(run.Click("重试"));
    ASSERT_TRUE(run.WaitForText("一键安装", kLimitMs)) << "重试 did not query again";
    EXPECT_FALSE(run.FindText("获取模型列表失败"));
    EXPECT_FALSE(run.FindText("重试"));
}

// Whether the process pid wrote a log line holding text.
bool LoggedBy(const std::string& log, pid_t pid, const std::string& text)
{
    const std::string prefix = "(" + std::to_string(pid) + ") ";
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(prefix, 0) == 0 && line.find(text) != std::string::npos)
            return true;
    return false;
}

// Top-level windows of the display, the topmost first (xwininfo lists the
// root's children in that order), as xdotool numbers them.
std::vector<unsigned long> StackTopFirst()
{
    std::vector<unsigned long> order;
    std::istringstream lines(e2e::Run("xwininfo -root -children"));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find_first_not_of(' ');
        if (at != std::string::npos && line.compare(at, 2, "0x") == 0)
            order.push_back(std::stoul(line.substr(at), nullptr, 16));
    }
    return order;
}

// Where window stands in the stack (0: the top), or -1.
int StackPlace(const e2e::XWindow& window)
{
    const std::vector<unsigned long> order = StackTopFirst();
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == std::stoul(window.id))
            return int(i);
    return -1;
}

// The chat client stand-in's window: another program's window over the wizard.
class CoveringWindow {
public:
    explicit CoveringWindow(const WizardRun::Environment& env)
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            for (const auto& [name, value] : env)
                ::setenv(name.c_str(), value.c_str(), 1);
            ::unsetenv("CHATBOX_STANDIN_MARK");
            const std::string program = std::string(SV_BIN_DIR) + "/chatbox";
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~CoveringWindow()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool Shown(e2e::XWindow& window) const
    {
        return svtest::WaitFor([&] { return e2e::FindVisibleWindow(m_pid, 100, window); }, 60s, 100ms);
    }

private:
    pid_t m_pid = -1;
};

// A second start, refused, brings the running window to the front before it
// ends, above another program's window; a dialog the running window has open
// stays above it. The refused start still logs its two lines and ends with 1.
TEST_F(WizardListE2ETest, ASecondStartBringsTheRunningWindowForward)
{
    const std::string catalogue = ReadFile(CatalogueFile());
    struct Case {
        const char* what;
        bool withNotice;   // the failed query's notice is open over the window
    } cases[] = {{"the list page", false}, {"a notice open", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.withNotice)
            fs::remove(CatalogueFile());
        else
            ServeCatalogue(catalogue);
        WizardRun first(m_env);
        ASSERT_TRUE(first.Start());
        ASSERT_TRUE(c.withNotice ? first.WaitForText("确认", kLimitMs) : first.WaitForText("一键安装", kLimitMs));
        std::vector<e2e::XWindow> ours;
        ASSERT_TRUE(svtest::WaitFor([&] { return (ours = e2e::VisibleWindows("--pid " + std::to_string(first.Pid()))).size() ==
                                                 (c.withNotice ? 2u : 1u); }, 60s, 100ms));
        CoveringWindow other(m_env);
        e2e::XWindow cover;
        ASSERT_TRUE(other.Shown(cover));
        for (const e2e::XWindow& window : ours)
            ASSERT_GT(StackPlace(window), StackPlace(cover)) << "the other program's window is not on top to begin with";

        WizardRun second(m_env);
        ASSERT_TRUE(second.Start());
        EXPECT_EQ(second.WaitForExit(kLimitMs), 1);
        EXPECT_TRUE(svtest::WaitFor(
            [&] {
                for (const e2e::XWindow& window : ours)
                    if (StackPlace(window) > StackPlace(cover))
                        return false;
                return true;
            },
            60s, 100ms))
            << "the running window did not come to the front";
        if (c.withNotice) {
            // The notice (the smaller window) stays above its owner.
            const e2e::XWindow& notice = ours[0].width < ours[1].width ? ours[0] : ours[1];
            const e2e::XWindow& main = ours[0].width < ours[1].width ? ours[1] : ours[0];
            EXPECT_LT(StackPlace(notice), StackPlace(main)) << "the notice went below its window";
        }
        const std::string log = Log();
        for (const char* line : {"CheckTipsHadExistById CreateMutex Had Existed",
                                 "InitInstance CheckAssistHadExistById FAILED",
                                 "InitInstance the running instance brings its window forward"})
            EXPECT_TRUE(LoggedBy(log, second.Pid(), line)) << line;
        EXPECT_TRUE(LoggedBy(log, first.Pid(), "another start asked for the window: brought to the front"));
        EXPECT_TRUE(first.Running());
    }
}

} // namespace
