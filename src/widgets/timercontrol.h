#pragma once

#include <QObject>
#include <functional>

class QTimer;

namespace tavik {

// The window's one timer. An interval of 0 stops it; any other value (re)starts it. Intervals shorter
// than the classic desktop timer's granularity (1/64 s) are served at that granularity, so scrolling
// keeps the pace it was designed at instead of running fourteen times too fast.
class TimerControl : public QObject {
    Q_OBJECT
public:
    static constexpr double ClassicGranularityMs = 1000.0 / 64.0;

    explicit TimerControl(QObject *parent);
    int interval() const { return m_interval; }
    void setInterval(int ms);
    // The period the timer really runs at, in milliseconds (0 when stopped).
    double period() const;
    bool isActive() const;

    std::function<void()> onTick;

private:
    void arm();
    void fire();

    QTimer *m_timer;
    int m_interval = 0;
    double m_period = 0;
    qint64 m_startNs = 0;
    qint64 m_ticks = 0;
};

} // namespace tavik
