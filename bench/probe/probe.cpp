// The stall probe of benchmark builds. It starts with the application object (no line of the program
// changes), ticks every 5 ms on the user-interface thread and notes each repaint of a window; as the
// program ends it writes both, as CLOCK_MONOTONIC seconds, to the JSON file named by
// TAVIK_BENCH_PROBE_FILE (nothing when unset).
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>

#include <time.h>
#include <vector>

namespace {

double now()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

class Probe : public QObject {
public:
    explicit Probe(const QString &file) : QObject(QCoreApplication::instance()), m_file(file)
    {
        m_ticks.reserve(1 << 16);
        m_frames.reserve(1 << 14);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { m_ticks.push_back(now()); });
        m_timer.start(5);
        QCoreApplication::instance()->installEventFilter(this);
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &Probe::write);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A window repaints what changed in one pass per frame: a spinner's step is one of these.
        if (event->type() == QEvent::UpdateRequest && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow())
            m_frames.push_back(now());
        return false;
    }

private:
    void write()
    {
        QJsonArray ticks, frames;
        for (double t : m_ticks)
            ticks.append(t);
        for (double t : m_frames)
            frames.append(t);
        QFile out(m_file);
        if (out.open(QIODevice::WriteOnly))
            out.write(QJsonDocument(QJsonObject{{"ticks", ticks}, {"frames", frames}})
                          .toJson(QJsonDocument::Compact));
    }

    QString m_file;
    QTimer m_timer;
    std::vector<double> m_ticks;
    std::vector<double> m_frames;
};

void startProbe()
{
    const QString file = qEnvironmentVariable("TAVIK_BENCH_PROBE_FILE");
    if (!file.isEmpty())
        new Probe(file);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
