// Without an X11 session the clipboard is Qt's, texts and all.
#include "platform/x11/x11clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

using namespace tavik;

class TestClipboardFallback : public QObject {
    Q_OBJECT
private slots:
    void readsQtsClipboard()
    {
        // Fails rather than skips under xcb, since the checks below hold only on another Qt
        // platform.
        QVERIFY(QGuiApplication::platformName() != QLatin1String("xcb"));
        X11Clipboard clipboard;
        QVERIFY(!clipboard.readsSelectionDirectly());

        // Umlauts and an emoji outside the BMP make a lossy conversion show up in the comparison.
        const QString text = QStringLiteral("http://example.com/ Grüße 🙂");
        QGuiApplication::clipboard()->setText(text);
        ClipboardRead read = clipboard.text();
        QVERIFY(read.ok);
        QCOMPARE(read.text, text);

        // setMimeData() takes ownership, so the test must not delete this object.
        auto *picture = new QMimeData;
        picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
        QGuiApplication::clipboard()->setMimeData(picture);
        read = clipboard.text();
        // A clipboard without text is a successful read of an empty string, not a failed one.
        QVERIFY(read.ok);
        QCOMPARE(read.text, QString());
    }
};

QTEST_MAIN(TestClipboardFallback)
#include "tst_clipboardfallback.moc"
