#include "window/screenfit.h"

#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace tavik {

namespace {

// `value` moved into [low, high]; low wins when the range is empty.
int into(int value, int low, int high)
{
    return std::max(low, std::min(value, high));
}

} // namespace

QRect fitToWorkArea(const QRect &client, const QMargins &frame, const QRect &available)
{
    if (available.isEmpty())
        return client;
    const QSize room = available.marginsRemoved(frame).size().expandedTo(QSize(1, 1));
    QRect placed(client.topLeft(), client.size().boundedTo(room));
    QRect outer = placed.marginsAdded(frame);
    if (!available.contains(outer)) {
        outer.moveTo(into(outer.left(), available.left(), available.right() - outer.width() + 1),
                     into(outer.top(), available.top(), available.bottom() - outer.height() + 1));
        placed.moveTopLeft(outer.topLeft() + QPoint(frame.left(), frame.top()));
    }
    return placed;
}

QSize smallestIn(const SmallestSize &smallest, const QSize &room)
{
    QSize size = smallest.size;
    if (room.height() < size.height())
        size.setWidth(std::max(size.width(), smallest.widthWhenShort));
    return size.boundedTo(room).expandedTo(QSize(1, 1));
}

namespace {

QMargins frameOf(const QWidget *window)
{
    const QRect inner = window->geometry(), outer = window->frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// Fits the window with the frame it has, or, while the window manager has not yet said how large that
// is, with room for a title bar.
void fitWith(QWidget *window, const SmallestSize &minimum)
{
    const QScreen *onScreen = window->screen();
    if (!onScreen)
        return;
    const QRect available = onScreen->availableGeometry();
    const QRect inner = window->geometry();
    QMargins frame = frameOf(window);
    const bool framed = !frame.isNull();
    if (!framed)
        frame = QMargins(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0, 0);
    const QRect fitted = fitToWorkArea(inner, frame, available);
    window->setMinimumSize(smallestIn(minimum, available.marginsRemoved(frame).size()));
    if (fitted.size() != inner.size())
        window->resize(fitted.size());
    // Placed by a guess at its frame, the window manager would keep the client there and put the title
    // bar above it: until the frame is known, the window manager places the window.
    if (fitted.topLeft() != inner.topLeft() && (framed || window->testAttribute(Qt::WA_Moved)))
        window->move(fitted.topLeft() - QPoint(frame.left(), frame.top()));
}

// The first fit is made before the window manager has framed the window, and sometimes before the
// desktop has told its work area (its panels). For the first moments after the showing, each time
// either becomes known the window is fitted again; a window that fits is left where it is.
class FitWhenFramed : public QObject {
public:
    FitWhenFramed(QWidget *window, const SmallestSize &minimum)
        : QObject(window), m_window(window), m_minimum(minimum)
    {
        window->installEventFilter(this);
        if (QScreen *onScreen = window->screen())
            connect(onScreen, &QScreen::availableGeometryChanged, this, &FitWhenFramed::fitLater);
        QTimer::singleShot(StartMilliseconds, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The frame becomes known when the window manager has framed the window: by its first expose,
        // which only its native window hears of.
        if (watched == m_window && event->type() == QEvent::Show && m_window->windowHandle())
            m_window->windowHandle()->installEventFilter(this);
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
            event->type() == QEvent::Show || event->type() == QEvent::Expose)
            fitLater();
        return false;
    }

private:
    // Long enough for a window manager on a busy machine to frame a new window.
    static constexpr int StartMilliseconds = 5000;

    void fitLater()
    {
        // Out of the event that told it: a resize of its own from inside a resize event would nest.
        QTimer::singleShot(0, this, [this] {
            if (m_window->isVisible())
                fitWith(m_window, m_minimum);
        });
    }

    QWidget *m_window;
    SmallestSize m_minimum;
};

} // namespace

void fitWindowToScreen(QWidget *window, const SmallestSize &minimum)
{
    fitWith(window, minimum);
    new FitWhenFramed(window, minimum);
}

} // namespace tavik
