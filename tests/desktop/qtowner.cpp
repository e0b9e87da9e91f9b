// A Qt program other than the wizard that copies: puts its standard input (UTF-8) on the clipboard and
// keeps it there until it is ended.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    QGuiApplication::clipboard()->setText(QString::fromUtf8(input.readAll()));
    return app.exec();
}
