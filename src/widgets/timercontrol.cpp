#include "widgets/timercontrol.h"

#include <QElapsedTimer>
#include <QTimer>
#include <cmath>

namespace tavik {

namespace {

QElapsedTimer &monotonicClock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock;
}

} // namespace

TimerControl::TimerControl(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TimerControl::fire);
}

void TimerControl::setInterval(int ms)
{
    m_interval = ms;
    if (ms <= 0) {
        // An interval of 0 means stopped; a QTimer at 0 would fire on every pass of the loop.
        m_timer->stop();
        m_period = 0;
        return;
    }
    m_period = ms < ClassicGranularityMs ? ClassicGranularityMs : double(ms);
    m_startNs = monotonicClock().nsecsElapsed();
    m_ticks = 0;
    arm();
}

double TimerControl::period() const
{
    return m_period;
}

bool TimerControl::isActive() const
{
    return m_timer->isActive();
}

void TimerControl::arm()
{
    // Each tick is scheduled against the start, so a fractional period keeps its average rate and a
    // slow handler does not make the timer drift.
    const qint64 dueNs = m_startNs + qint64((m_ticks + 1) * m_period * 1e6);
    const qint64 nowNs = monotonicClock().nsecsElapsed();
    qint64 waitMs = (dueNs - nowNs + 999999) / 1000000;
    if (waitMs < 0) {
        // Fell behind (a long handler or a blocked loop): start counting afresh instead of bursting.
        m_startNs = nowNs;
        m_ticks = 0;
        waitMs = qint64(std::ceil(m_period));
    }
    m_timer->start(int(waitMs));
}

void TimerControl::fire()
{
    if (m_period <= 0)
        return;
    ++m_ticks;
    arm();
    if (onTick)
        onTick();
}

} // namespace tavik
