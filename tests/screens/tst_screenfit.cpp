// Where the wizard opens on a work area smaller or larger than its designed size.
#include "window/screenfit.h"

#include <QTest>

using namespace tavik;

// Checks two geometry functions against tables of rows: one moves and shrinks a window's client
// area to bring its frame into the work area, the other limits a smallest size to the room there
// is. Qt Test runs each test slot once for each row of the slot with the same name plus _data, so
// the two names must change together. The rectangles given and expected are client areas, with the
// frame's margins outside them.
class TestScreenFit : public QObject {
    Q_OBJECT

private slots:
    void fitsTheWorkArea_data();
    void fitsTheWorkArea();
    void smallestSizeOnTheWorkArea_data();
    void smallestSizeOnTheWorkArea();
};

void TestScreenFit::fitsTheWorkArea_data()
{
    // Column names and types must match the QFETCH calls, which look them up at run time.
    QTest::addColumn<QRect>("client");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("fitted");
    const QRect design(0, 0, 1008, 730);
    const QMargins titleBar(1, 30, 1, 1);
    QTest::newRow("fits as designed where it stands")
        << QRect(200, 100, 1008, 730) << titleBar << QRect(0, 0, 1920, 1050) << QRect(200, 100, 1008, 730);
    QTest::newRow("its title bar above the screen: moves down")
        << design << titleBar << QRect(0, 0, 1920, 1050) << QRect(1, 30, 1008, 730);
    QTest::newRow("moves below a top panel")
        << design << titleBar << QRect(0, 32, 1920, 1048) << QRect(1, 62, 1008, 730);
    // A 1366 x 768 laptop at 125 % with a 27-pixel top bar.
    QTest::newRow("laptop: shorter, whole frame on the screen")
        << design << titleBar << QRect(0, 27, 1093, 587) << QRect(1, 57, 1008, 556);
    // The right edge gives 1093 - 1 - 1008 = 84; the height is 587 - 30 - 1 = 556.
    QTest::newRow("laptop, placed near the right edge: moves left")
        << QRect(400, 60, 1008, 730) << titleBar << QRect(0, 27, 1093, 587) << QRect(84, 57, 1008, 556);
    QTest::newRow("narrow and short at 200 % on a small screen")
        << design << QMargins() << QRect(0, 0, 683, 384) << QRect(0, 0, 683, 384);
    QTest::newRow("no work area known: left as it is")
        << design << titleBar << QRect() << QRect(0, 0, 1008, 730);
    // 30 - 40 leaves less than nothing for the client, so its height stops at 1.
    QTest::newRow("a frame larger than the work area: one pixel, on it")
        << design << QMargins(0, 40, 0, 0) << QRect(0, 0, 800, 30) << QRect(0, 40, 800, 1);
}

void TestScreenFit::fitsTheWorkArea()
{
    QFETCH(QRect, client);
    QFETCH(QMargins, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, fitted);
    QCOMPARE(fitToWorkArea(client, frame, available), fitted);
}

void TestScreenFit::smallestSizeOnTheWorkArea_data()
{
    QTest::addColumn<QSize>("room");
    QTest::addColumn<int>("widthWhenShort");
    QTest::addColumn<QSize>("smallest");
    // The wizard's: 900 x 585, its designed 1008 wide where the screen is too short for that.
    QTest::newRow("room for it") << QSize(1920, 1050) << 1008 << QSize(900, 585);
    // A height equal to the smallest, 585, does not yet count as short, so the width stays 900.
    QTest::newRow("just room for it") << QSize(1093, 585) << 1008 << QSize(900, 585);
    QTest::newRow("laptop with a panel: as short as the room, designed width")
        << QSize(1091, 563) << 1008 << QSize(1008, 563);
    // 510 is below 585, so 1008 is wanted, but the room caps it at 960.
    QTest::newRow("short and narrow: the room") << QSize(960, 510) << 1008 << QSize(960, 510);
    QTest::newRow("short, nothing kept") << QSize(1091, 563) << 0 << QSize(900, 563);
    QTest::newRow("no room: one pixel") << QSize(0, 0) << 1008 << QSize(1, 1);
}

void TestScreenFit::smallestSizeOnTheWorkArea()
{
    QFETCH(QSize, room);
    QFETCH(int, widthWhenShort);
    QFETCH(QSize, smallest);
    QCOMPARE(smallestIn(SmallestSize(QSize(900, 585), widthWhenShort), room), smallest);
}

// Only value types are used, so no GUI application or display is needed.
QTEST_GUILESS_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
