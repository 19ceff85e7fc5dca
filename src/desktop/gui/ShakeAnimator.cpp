/*
 * Plays a window shake as timer-driven steps: request starts a shake or counts one behind it, each
 * step moves the window and restarts the single-shot pause, and the final step begins the next
 * queued shake.
 */
#include "desktop/gui/ShakeAnimator.h"

#include "desktop/DesktopRules.h"

#include <QWidget>

#include <array>

namespace tolvanik {

namespace {

// Offsets from the start after each step of a round: up, left, down, right.
constexpr std::array<QPoint, 4> kRound { { { 0, -kShakeStep }, { -kShakeStep, -kShakeStep }, { -kShakeStep, 0 },
    { 0, 0 } } };
// One move per offset per round; with, say, 3 rounds a shake is 12 moves.
constexpr int kSteps = kShakeRounds * static_cast<int>(kRound.size());

} // namespace

ShakeAnimator::ShakeAnimator(QWidget& target)
    : QObject(&target)
    , m_target(target)
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(kShakePauseMs);
    connect(&m_pause, &QTimer::timeout, this, &ShakeAnimator::step);
}

void ShakeAnimator::request()
{
    if (m_shaking) {
        ++m_queued;
        return;
    }
    begin();
}

void ShakeAnimator::begin()
{
    m_shaking = true;
    m_step = 0;
    m_origin = m_target.pos();
    step();
}

void ShakeAnimator::step()
{
    if (m_step == kSteps) {
        m_shaking = false;
        emit finished();
        // m_shaking is checked again because a slot on finished() may already have started a shake
        // through request().
        if (m_queued > 0 && !m_shaking) {
            --m_queued;
            begin();
        }
        return;
    }
    const auto phase = static_cast<std::size_t>(m_step % static_cast<int>(kRound.size()));
    if (phase == 0)
        m_target.update();
    m_target.move(m_origin + kRound[phase]);
    ++m_step;
    m_pause.start();
}

} // namespace tolvanik
