#include "window/screenfit.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>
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

void fitWindowToScreen(QWidget *window, const QSize &minimum)
{
    const QScreen *onScreen = window->screen();
    if (!onScreen)
        return;
    const QRect available = onScreen->availableGeometry();
    const QRect inner = window->geometry(), outer = window->frameGeometry();
    QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                   outer.bottom() - inner.bottom());
    // Before its first showing the window manager has not yet said how large its frame is: allow for a
    // title bar until it has.
    if (frame.isNull())
        frame = QMargins(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0, 0);
    const QRect fitted = fitToWorkArea(inner, frame, available);
    window->setMinimumSize(minimum.boundedTo(available.marginsRemoved(frame).size()).expandedTo(QSize(1, 1)));
    if (fitted.size() != inner.size())
        window->resize(fitted.size());
    if (fitted.topLeft() != inner.topLeft())
        window->move(fitted.topLeft() - QPoint(frame.left(), frame.top()));
}

} // namespace tavik
