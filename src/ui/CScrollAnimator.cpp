/*
 * Animates a scroll offset on two independent axes. A fling puts each axis in velocity mode, where
 * friction slows it on every Step; an axis that comes to rest past an end switches to target mode
 * and eases back. Step is called once per frame with the offsets to change and the largest valid
 * offsets. It returns true when both axes are done, or when nothing is running. The first end
 * reached is recorded in m_edgeHit until Clear.
 */
#include "ui/CScrollAnimator.h"

#include <algorithm>
#include <cstdlib>

namespace miniskin {

void CScrollAnimator::StartFling(int velocityX, int velocityY)
{
    Clear();
    m_x = Axis{Mode::Velocity, velocityX, 0, false};
    m_y = Axis{Mode::Velocity, velocityY, 0, false};
    m_running = true;
}

void CScrollAnimator::Clear()
{
    m_x = Axis{};
    m_y = Axis{};
    m_edgeHit = kNoEdge;
    m_running = false;
}

bool CScrollAnimator::Step(int& x, int& y, int maxX, int maxY)
{
    if (!m_running) return true;
    // Negative maxima count as 0, so content shorter than the view has only offset 0 as valid.
    StepAxis(m_x, x, std::max(0, maxX));
    StepAxis(m_y, y, std::max(0, maxY));
    return m_x.done && m_y.done;
}

void CScrollAnimator::StepAxis(Axis& axis, int& offset, int max)
{
    if (axis.done) return;
    const int before = offset;
    if (axis.mode == Mode::Velocity)
        StepVelocity(axis, offset, max);
    else
        StepTarget(axis, offset);
    NoteEdge(before, offset, max);
}

void CScrollAnimator::StepVelocity(Axis& axis, int& offset, int max)
{
    const bool inside = offset >= 0 && offset <= max;
    // Friction depends on where the step starts: kFrictionInside within 0..max, kFrictionOutside
    // past an end.
    const int friction = inside ? kFrictionInside : kFrictionOutside;
    // Speed moves toward 0 but never changes sign.
    if (axis.velocity > 0)
        axis.velocity = std::max(0, axis.velocity - friction);
    else if (axis.velocity < 0)
        axis.velocity = std::min(0, axis.velocity + friction);
    offset += axis.velocity;
    if (inside && (offset < 0 || offset > max)) {
        // Ran into an end from inside: stop there (a fast flick would otherwise
        // sit at the end until friction had eaten all of its speed).
        offset = std::clamp(offset, 0, max);
        axis.velocity = 0;
    }
    // The axis is still moving, so the next Step carries on.
    if (axis.velocity != 0) return;
    if (offset < 0 || offset > max) {
        // Pulled past an end: spring back to it.
        axis.mode = Mode::Target;
        axis.target = offset < 0 ? 0 : max;
    } else {
        axis.done = true;
    }
}

void CScrollAnimator::StepTarget(Axis& axis, int& offset) const
{
    const int distance = std::abs(axis.target - offset);
    if (distance == 0) {
        axis.done = true;
        return;
    }
    // The step is an eighth of the distance plus m_minStep, capped by kMaxTargetStep and by the
    // distance, so it never overshoots. Example: with distance 80 and m_minStep 2, the step is 12
    // if kMaxTargetStep allows it.
    const int step = std::min({distance / 8 + m_minStep, kMaxTargetStep, distance});
    offset += axis.target > offset ? step : -step;
    if (offset == axis.target) axis.done = true;
}

void CScrollAnimator::NoteEdge(int before, int after, int max)
{
    // Only the first edge reached is kept; a step that does not move records nothing.
    if (m_edgeHit != kNoEdge || before == after) return;
    // The end edge needs a non-zero range and a move onto or past max. The start edge needs a move
    // from above 0 to 0 or below.
    if (max > 0 && before < max && after >= max)
        m_edgeHit = kEndEdge;
    else if (before > 0 && after <= 0)
        m_edgeHit = kStartEdge;
}

} // namespace miniskin
