// The relayout's figures, checked against values worked out by hand from the window's client size.
#include "support/fakes.h"
#include "ui/relayout.h"

#include <QTest>

using namespace tavik;
using namespace tavik::test;

namespace {

struct Geometry {
    float left, top, width, height;
};

Geometry geometryOf(const Control *c)
{
    return {c->left(), c->top(), c->width(), c->height()};
}

void layoutAt(WizardFixture &f, float w, float h)
{
    f.window().setClientSizeOverride(QSizeF(w, h));
    f.wizard->onWindowResized();
}

#define COMPARE_GEOMETRY(control, l, t, w, h)                                                                \
    do {                                                                                                     \
        const Geometry g = geometryOf(control);                                                              \
        QCOMPARE(g.left, float(l));                                                                          \
        QCOMPARE(g.top, float(t));                                                                           \
        QCOMPARE(g.width, float(w));                                                                         \
        QCOMPARE(g.height, float(h));                                                                        \
    } while (0)

} // namespace

class TestRelayout : public QObject {
    Q_OBJECT

private slots:
    void commonPartAtDesignSize();
    void introductionPageAtDesignSize();
    void pagesAtDesignSize();
    void largeWindow();
    void columnWidthRoundsHalvesToEven_data();
    void columnWidthRoundsHalvesToEven();
    void narrowWindowRefusesNegativeWidths_data();
    void narrowWindowRefusesNegativeWidths();
    void zeroClientSize();
    void onlyThePageInFrontIsLaidOut();
    void realResizeRunsTheRelayout();
};

void TestRelayout::commonPartAtDesignSize()
{
    WizardFixture f;
    f.start();
    layoutAt(f, 15120, 10950);
    WizardWindow &w = f.window();
    QCOMPARE(w.progressStrip->width(), 15120.0f);
    QCOMPARE(w.browserControl->width(), 13608.0f);
    QCOMPARE(w.browserControl->height(), 6750.0f);
    QCOMPARE(w.labels[2]->width(), 12865.0f);
    QCOMPARE(w.labels[3]->width(), 12865.0f);
    QCOMPARE(w.buttonBarBackground->top(), 9750.0f);
    QCOMPARE(w.buttons[0]->left(), 13680.0f);
    QCOMPARE(w.buttonCaptions[0]->left(), 13680.0f);
    QCOMPARE(w.lines[0]->x2(), 15120.0f);
    QCOMPARE(w.lines[1]->x2(), 15120.0f);
    QCOMPARE(w.lines[2]->y1(), 9750.0f);
    QCOMPARE(w.lines[2]->y2(), 9750.0f);
    QCOMPARE(w.lines[2]->x2(), 15120.0f);
    COMPARE_GEOMETRY(w.buttons[1], 12680, 10130, 2040, 420);
    COMPARE_GEOMETRY(w.buttonCaptions[1], 12680, 10190, 2055, 375);
    QCOMPARE(w.buttonIcons[1]->left(), 14210.0f);
    COMPARE_GEOMETRY(w.buttons[2], 10240, 10130, 2040, 420);
    QCOMPARE(w.buttonIcons[2]->left(), 10546.0f);
    // Previous 400 to the left of Continue; Help 400 to the right of Cancel, whose left never moves.
    QCOMPARE(w.buttons[1]->left() - (w.buttons[2]->left() + w.buttons[2]->width()), 400.0f);
    COMPARE_GEOMETRY(w.buttons[3], 360, 10130, 1470, 420);
    QCOMPARE(w.buttonCaptions[3]->top(), 10190.0f);
    QCOMPARE(w.buttonIcons[3]->top(), 10190.0f);
    COMPARE_GEOMETRY(w.buttons[4], 2230, 10130, 1470, 420);
    QCOMPARE(w.buttonIcons[4]->left(), 3185.5f);
    QCOMPARE(f.state().layoutWidth, 2520);
    for (int k = 0; k < 6; ++k) {
        COMPARE_GEOMETRY(w.stepMarkers[k], 2520 * k, 15, 2520, 180);
        COMPARE_GEOMETRY(w.stepTitles[k], 2520 * k, 480, 2520, 375);
        QCOMPARE(w.stepArrows[k]->left(), 2520.0f * k + 1148);
        QCOMPARE(w.stepArrows[k]->top(), 180.0f);
    }
    // Never touched by the relayout.
    COMPARE_GEOMETRY(w.labels[0], 240, 240, 9405, 405);
    QCOMPARE(w.buttons[0]->top(), 345.0f);
    QCOMPARE(w.browserControl->left(), 0.0f);
    QCOMPARE(w.browserControl->top(), 2760.0f);
}

void TestRelayout::introductionPageAtDesignSize()
{
    WizardFixture f;
    f.start();
    layoutAt(f, 15120, 10950);
    WizardWindow &w = f.window();
    COMPARE_GEOMETRY(w.pages[0], 0, 2640, 15120, 7110);
    QCOMPARE(w.labels[4]->width(), 14160.0f);
    COMPARE_GEOMETRY(w.previewBox, 480, 1560, 7536, 4970);
    for (int i : {5, 6, 7}) {
        QCOMPARE(w.labels[i]->left(), 8596.0f);
        QCOMPARE(w.labels[i]->width(), 5944.0f);
    }
    QCOMPARE(w.labels[7]->height(), 3150.0f);
    // The preview at its start place, with the arrows around the box.
    COMPARE_GEOMETRY(w.previewPicture, 0, 0, 10800, 31530);
    QVERIFY(!w.previewArrows[0]->isVisible());
    QVERIFY(w.previewArrows[1]->isVisible());
    QVERIFY(!w.previewArrows[2]->isVisible());
    QVERIFY(w.previewArrows[3]->isVisible());
    COMPARE_GEOMETRY(w.previewArrows[0], 2328, 1200, 3840, 300);
    COMPARE_GEOMETRY(w.previewArrows[1], 2328, 6650, 3840, 300);
    COMPARE_GEOMETRY(w.previewArrows[2], 120, 2125, 300, 3840);
    COMPARE_GEOMETRY(w.previewArrows[3], 8136, 2125, 300, 3840);
}

void TestRelayout::pagesAtDesignSize()
{
    WizardFixture f;
    f.start();
    layoutAt(f, 15120, 10950);
    WizardWindow &w = f.window();
    // P.W = 15120, P.H = 7110 on every page.
    f.wizard->pageChange(0, 1);
    COMPARE_GEOMETRY(w.fieldFrames[1], 2000, 4621.5, 11120, 735);
    COMPARE_GEOMETRY(w.fields[1], 2120, 4756.5, 10880, 460);
    QCOMPARE(w.illustrations[0]->left(), 9365.0f);
    QCOMPARE(w.labels[12]->left(), 9365.0f);
    QCOMPARE(w.labels[11]->width(), 7965.0f);
    COMPARE_GEOMETRY(w.labels[10], 2000, 4321.5, 7995, 300);

    f.wizard->pageChange(1, 2);
    QCOMPARE(w.labels[14]->width(), 8160.0f);
    COMPARE_GEOMETRY(w.fieldFrames[2], 720, 3720, 13680, 2670);
    COMPARE_GEOMETRY(w.fields[2], 840, 3840, 13440, 2430);
    QCOMPARE(w.checks[0]->left(), 9465.0f);

    f.wizard->pageChange(2, 3);
    QCOMPARE(w.labels[8]->width(), 13720.0f);
    COMPARE_GEOMETRY(w.fieldFrames[0], 2000, 3199.5, 11120, 735);
    COMPARE_GEOMETRY(w.fields[0], 2120, 3334.5, 10880, 460);
    COMPARE_GEOMETRY(w.labels[9], 2000, 2899.5, 8000, 300);
    COMPARE_GEOMETRY(w.fieldFrames[4], 2000, 4414.5, 11120, 735);
    COMPARE_GEOMETRY(w.fields[4], 2120, 4514.5, 10880, 540);
    COMPARE_GEOMETRY(w.labels[18], 2000, 4114.5, 7995, 300);

    f.wizard->pageChange(3, 4);
    QCOMPARE(w.labels[15]->width(), 13720.0f);
    COMPARE_GEOMETRY(w.waitingRing, 6472.5, 3555, 2175, 1215);

    f.wizard->pageChange(4, 5);
    COMPARE_GEOMETRY(w.fieldFrames[3], 2000, 3555, 11120, 735);
    COMPARE_GEOMETRY(w.fields[3], 2120, 3690, 10880, 460);
    QCOMPARE(w.labels[17]->width(), 13720.0f);
    COMPARE_GEOMETRY(w.labels[16], 2000, 3255, 8000, 300);
}

void TestRelayout::largeWindow()
{
    WizardFixture f;
    f.start();
    layoutAt(f, 36000, 24000);
    WizardWindow &w = f.window();
    // The headline never gets wider than 20000 twips.
    QCOMPARE(w.labels[2]->width(), 20000.0f);
    QCOMPARE(f.state().layoutWidth, 6000);
    QCOMPARE(w.stepMarkers[5]->left(), 30000.0f);
    QCOMPARE(w.stepArrows[5]->left(), 32888.0f);
    COMPARE_GEOMETRY(w.buttons[1], 33560, 23180, 2040, 420);
    QCOMPARE(w.buttonBarBackground->top(), 22800.0f);
    QCOMPARE(w.browserControl->height(), 19800.0f);
    // Page 0: P.H = 20160; box 0.6 * 35040 - 960 = 20064 wide.
    COMPARE_GEOMETRY(w.previewBox, 480, 1560, 20064, 18020);
    // The box is wider than the picture: centred, no side arrows.
    QCOMPARE(w.previewPicture->left(), 4632.0f);
    QVERIFY(!w.previewArrows[2]->isVisible());
    QVERIFY(!w.previewArrows[3]->isVisible());
    f.wizard->pageChange(0, 2);
    COMPARE_GEOMETRY(w.fieldFrames[2], 720, 3720, 34560, 15720);
}

void TestRelayout::columnWidthRoundsHalvesToEven_data()
{
    QTest::addColumn<float>("width");
    QTest::addColumn<int>("column");
    QTest::newRow("2520.5 down to even") << 15123.0f << 2520;
    QTest::newRow("2521.5 up to even") << 15129.0f << 2522;
    QTest::newRow("2520.1666") << 15121.0f << 2520;
    QTest::newRow("2520.8333") << 15125.0f << 2521;
}

void TestRelayout::columnWidthRoundsHalvesToEven()
{
    QFETCH(float, width);
    QFETCH(int, column);
    WizardFixture f;
    f.start();
    layoutAt(f, width, 10950);
    QCOMPARE(f.state().layoutWidth, column);
    QCOMPARE(f.window().stepMarkers[5]->left(), float(5 * column));
}

void TestRelayout::narrowWindowRefusesNegativeWidths_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("website") << 1;
    QTest::newRow("setup") << 3;
    QTest::newRow("complete") << 5;
}

void TestRelayout::narrowWindowRefusesNegativeWidths()
{
    QFETCH(int, page);
    WizardFixture f;
    f.start();
    layoutAt(f, 15120, 10950);
    f.wizard->pageChange(0, page);
    WizardWindow &w = f.window();
    const int glow = page == 1 ? 1 : page == 3 ? 0 : 3;
    const Geometry before = geometryOf(w.fieldFrames[glow]);
    layoutAt(f, 3000, 10950);
    // The frame's Move asks for a width of -1000 and is refused whole; the field follows the frame as
    // it stands.
    const Geometry after = geometryOf(w.fieldFrames[glow]);
    QCOMPARE(after.left, before.left);
    QCOMPARE(after.top, before.top);
    QCOMPARE(after.width, before.width);
    QCOMPARE(w.fields[glow]->left(), before.left + 120);
    QCOMPARE(w.fields[glow]->width(), before.width - 240);
    QCOMPARE(w.pages[page]->width(), 3000.0f);
    if (page == 1) {
        QCOMPARE(w.illustrations[0]->left(), -2755.0f);
        QCOMPARE(w.labels[12]->left(), -2755.0f);
        QCOMPARE(w.labels[11]->width(), 7965.0f); // -4155 refused
    }
    // Later steps of the common part ran all the same.
    QCOMPARE(f.state().layoutWidth, 500);
    QCOMPARE(w.stepMarkers[5]->left(), 2500.0f);
}

void TestRelayout::zeroClientSize()
{
    WizardFixture f;
    f.start();
    layoutAt(f, 15120, 10950);
    WizardWindow &w = f.window();
    layoutAt(f, 0, 0);
    QCOMPARE(w.progressStrip->width(), 0.0f);
    QCOMPARE(w.browserControl->width(), 0.0f);
    QCOMPARE(w.browserControl->height(), 6750.0f); // -4200 refused
    QCOMPARE(w.labels[2]->width(), 12865.0f);      // -2255 refused
    QCOMPARE(w.buttonBarBackground->top(), -1200.0f);
    QCOMPARE(w.buttons[1]->left(), -2440.0f);
    QCOMPARE(w.buttons[1]->top(), -820.0f);
    QCOMPARE(f.state().layoutWidth, 0);
    QCOMPARE(w.pages[0]->height(), 7110.0f); // -3840 refused
    QCOMPARE(w.pages[0]->width(), 0.0f);
    // Back at a normal size everything is recomputed.
    layoutAt(f, 15120, 10950);
    QCOMPARE(w.labels[2]->width(), 12865.0f);
    QCOMPARE(w.previewBox->width(), 7536.0f);
}

void TestRelayout::onlyThePageInFrontIsLaidOut()
{
    WizardFixture f;
    f.start();
    layoutAt(f, 15120, 10950);
    f.wizard->pageChange(0, 1);
    f.wizard->pageChange(1, 2);
    WizardWindow &w = f.window();
    const float websiteTop = w.fieldFrames[1]->top();
    layoutAt(f, 20000, 13000);
    // Page 2 follows the new size; page 1 keeps the geometry it was last laid out with.
    QCOMPARE(w.fieldFrames[2]->width(), 18560.0f);
    QCOMPARE(w.fieldFrames[1]->top(), websiteTop);
    QCOMPARE(w.pages[1]->width(), 15120.0f);
    // Going back lays page 1 out at the size of that moment.
    f.wizard->pageChange(2, 1);
    QCOMPARE(w.pages[1]->width(), 20000.0f);
    QCOMPARE(w.fieldFrames[1]->top(), float(0.65 * 9160));
}

void TestRelayout::realResizeRunsTheRelayout()
{
    WizardFixture f;
    f.start();
    f.window().resize(1200, 900);
    QTRY_COMPARE_WITH_TIMEOUT(f.window().progressStrip->width(), 18000.0f, 30000);
    QCOMPARE(f.window().buttonBarBackground->top(), 12300.0f);
    // Twips apply to the widgets at 15 a pixel.
    QCOMPARE(f.window().buttons[1]->widget()->geometry(), QRect(1200 - 136 - 27, 900 - 28 - 27, 136, 28));
}

QTEST_MAIN(TestRelayout)
#include "tst_relayout.moc"
