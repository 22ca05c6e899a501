#pragma once
// The motion of a scroll view after a fling, one step per timer tick, per axis
// (offsets run from 0 to the axis maximum):
//
//   velocity mode: friction 2 inside 0..max, 30 outside; the velocity moves
//                  toward 0 by the friction and is added to the offset; an
//                  offset that was inside and crosses 0 or max stops there
//                  (velocity 0).
//                  Velocity 0 outside 0..max turns into a move back to the
//                  nearer end (target mode); velocity 0 inside is done.
//   target mode:   step = |target - offset| / 8 + minStep, at most 150,
//                  toward the target without passing it; done on arrival.
//
// The first time an axis runs into max (or 0) the edge hit becomes 1 (or 2).
// The model only computes: the view owns the timer and applies the offsets.

namespace miniskin {

class CScrollAnimator {
public:
    enum class Mode { Target, Velocity };
    enum EdgeHit { kNoEdge = 0, kEndEdge = 1, kStartEdge = 2 };

    struct Axis {
        Mode mode = Mode::Velocity;
        int velocity = 0;
        int target = 0;
        bool done = false;
    };

    // Both axes in velocity mode with these velocities (pixels per step).
    void StartFling(int velocityX, int velocityY);
    // Advances both axes one step; true when both are done.
    bool Step(int& x, int& y, int maxX, int maxY);
    void Clear();

    bool Running() const { return m_running; }
    int EdgeHit() const { return m_edgeHit; }
    const Axis& AxisX() const { return m_x; }
    const Axis& AxisY() const { return m_y; }
    void SetMinStep(int minStep) { m_minStep = minStep; }

    static constexpr int kFrictionInside = 2;
    static constexpr int kFrictionOutside = 30;
    static constexpr int kMaxTargetStep = 150;

private:
    void StepAxis(Axis& axis, int& offset, int max);
    void StepVelocity(Axis& axis, int& offset, int max);
    void StepTarget(Axis& axis, int& offset) const;
    void NoteEdge(int before, int after, int max);

    Axis m_x;
    Axis m_y;
    int m_minStep = 2;
    int m_edgeHit = kNoEdge;
    bool m_running = false;
};

} // namespace miniskin
