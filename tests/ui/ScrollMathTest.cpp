// The arithmetic under the scroll views, without a window: where a bar's thumb
// sits and which position a thumb offset stands for (including the empty
// range), and the fling / spring-back steps of the animation.

#include "ui/CScrollAnimator.h"
#include "ui/CScrollThumbMath.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace miniskin;

namespace {

SCROLLINFO Info(int min, int max, int page, int pos)
{
    SCROLLINFO info;
    info.nMin = min;
    info.nMax = max;
    info.nPage = page;
    info.nPos = pos;
    return info;
}

struct ThumbCase {
    const char* what;
    SCROLLINFO info;
    int track;
    int thumb;
    int offset;
};

TEST(ScrollThumbMathTest, ThumbOffsetFollowsThePositionAndStaysOnTheTrack)
{
    const ThumbCase cases[] = {
        {"start", Info(0, 999, 100, 0), 100, 20, 0},
        {"middle", Info(0, 999, 100, 450), 100, 20, 40},
        {"last position", Info(0, 999, 100, 900), 100, 20, 80},
        {"min shifts the scale", Info(100, 1099, 100, 550), 100, 20, 40},
        {"rubber band above the start", Info(0, 999, 100, -50), 100, 20, 0},
        {"rubber band past the end", Info(0, 999, 100, 1200), 100, 20, 80},
        {"empty range: body fits", Info(0, 49, 100, 0), 100, 20, 0},
        {"range of exactly 0", Info(0, 99, 100, 0), 100, 20, 0},
        {"thumb fills the track", Info(0, 999, 100, 500), 20, 20, 0},
        {"thumb longer than the track", Info(0, 999, 100, 500), 10, 20, 0},
        {"large body", Info(0, 399999, 300, 399700), 300, 20, 280},
    };
    for (const ThumbCase& c : cases)
        EXPECT_EQ(c.offset, CScrollThumbMath::ThumbOffset(c.info, c.track, c.thumb)) << c.what;
}

struct TrackCase {
    const char* what;
    SCROLLINFO info;
    int offset;
    std::optional<int> trackPos;
};

TEST(ScrollThumbMathTest, TrackPositionOfAThumbOffsetAndTheEmptyRangeGuard)
{
    // track 100, thumb 20: 80 pixels of travel.
    const TrackCase cases[] = {
        {"start", Info(0, 999, 100, 0), 0, 0},
        {"middle", Info(0, 999, 100, 0), 40, 450},
        {"end reaches the last position", Info(0, 999, 100, 0), 80, 900},
        {"offset beyond the end is clamped", Info(0, 999, 100, 0), 500, 900},
        {"negative offset is clamped", Info(0, 999, 100, 0), -30, 0},
        // range 10 over 80 pixels: 8 pixels a step, rounded to the nearest step.
        {"short range rounds", Info(0, 109, 100, 0), 3, 0},
        {"short range rounds up", Info(0, 109, 100, 0), 4, 1},
        {"short range end", Info(0, 109, 100, 0), 80, 10},
        {"min is added", Info(100, 1099, 100, 0), 40, 550},
        {"empty range gives nothing", Info(0, 49, 100, 0), 40, std::nullopt},
        {"range of exactly 0 gives nothing", Info(0, 99, 100, 0), 40, std::nullopt},
    };
    for (const TrackCase& c : cases)
        EXPECT_EQ(c.trackPos, CScrollThumbMath::TrackPosAt(c.info, c.offset, 100, 20)) << c.what;
    EXPECT_EQ(std::nullopt, CScrollThumbMath::TrackPosAt(Info(0, 999, 100, 0), 0, 20, 20)) << "no travel";
}

TEST(ScrollThumbMathTest, EveryPositionOfAShortRangeSurvivesTheRoundTrip)
{
    const SCROLLINFO info = Info(0, 129, 100, 0);   // range 30 over 80 pixels
    for (int pos = 0; pos <= 30; ++pos) {
        SCROLLINFO at = info;
        at.nPos = pos;
        EXPECT_EQ(pos, CScrollThumbMath::TrackPosAt(info, CScrollThumbMath::ThumbOffset(at, 100, 20), 100, 20)) << pos;
    }
}

// Steps one axis (x stays at 0 with max 0) until done; the offsets seen after each step.
std::vector<int> RunY(CScrollAnimator& animator, int& y, int maxY, int limit = 1000)
{
    std::vector<int> seen;
    int x = 0;
    for (int i = 0; i < limit; ++i) {
        const bool done = animator.Step(x, y, 0, maxY);
        seen.push_back(y);
        if (done) return seen;
    }
    ADD_FAILURE() << "the animation did not stop within " << limit << " steps";
    return seen;
}

TEST(ScrollAnimatorTest, FlingSlowsByFrictionAndStops)
{
    CScrollAnimator animator;
    animator.StartFling(0, 20);
    int y = 100;
    const std::vector<int> seen = RunY(animator, y, 1000);
    // Velocity 18, 16, ..., 2, 0 is added after each step's friction.
    const std::vector<int> expected{118, 134, 148, 160, 170, 178, 184, 188, 190, 190};
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(CScrollAnimator::kNoEdge, animator.EdgeHit());
}

TEST(ScrollAnimatorTest, FlingIntoAnEndStopsThereAndReportsTheEdge)
{
    struct Case {
        int start, velocity, max, end, edge;
    } cases[] = {
        {990, 50, 1000, 1000, CScrollAnimator::kEndEdge},
        {10, -50, 1000, 0, CScrollAnimator::kStartEdge},
        // A release in the same millisecond gives an absurd speed: still one step.
        {500, 400000, 1000, 1000, CScrollAnimator::kEndEdge},
    };
    for (const Case& c : cases) {
        CScrollAnimator animator;
        animator.StartFling(0, c.velocity);
        int y = c.start;
        const std::vector<int> seen = RunY(animator, y, c.max);
        EXPECT_EQ(c.end, y) << c.start << " " << c.velocity;
        EXPECT_EQ(1u, seen.size()) << c.start << " " << c.velocity;
        EXPECT_EQ(c.edge, animator.EdgeHit()) << c.start << " " << c.velocity;
    }
}

TEST(ScrollAnimatorTest, PulledPastAnEndSpringsBackInSteps)
{
    CScrollAnimator animator;
    animator.StartFling(0, 0);
    int y = -40;
    const std::vector<int> seen = RunY(animator, y, 1000);
    // First step: the speed is already 0 outside, so it turns into a move to 0;
    // then |distance| / 8 + 2 per step, never passing 0.
    const std::vector<int> expected{-40, -33, -27, -22, -18, -14, -11, -8, -5, -3, -1, 0};
    EXPECT_EQ(expected, seen);

    animator.StartFling(0, 0);
    y = 1400;
    const std::vector<int> past = RunY(animator, y, 1000);
    ASSERT_GE(past.size(), 2u);
    EXPECT_EQ(1400 - (400 / 8 + 2), past[1]);
    EXPECT_EQ(1000, y);

    animator.StartFling(0, 0);
    y = -3000;
    const std::vector<int> far = RunY(animator, y, 1000);
    ASSERT_GE(far.size(), 2u);
    EXPECT_EQ(-3000 + CScrollAnimator::kMaxTargetStep, far[1]) << "steps are at most 150";
}

TEST(ScrollAnimatorTest, FlingOutsideTheRangeBrakesHardThenSpringsBack)
{
    CScrollAnimator animator;
    animator.StartFling(0, -100);
    int y = -10;   // already past the start: friction 30
    const std::vector<int> seen = RunY(animator, y, 1000);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(-80, seen[0]);
    EXPECT_EQ(-120, seen[1]);
    EXPECT_EQ(-130, seen[2]);
    EXPECT_EQ(0, y);
}

} // namespace
