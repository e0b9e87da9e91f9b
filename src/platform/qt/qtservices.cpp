#include "platform/qt/qtservices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#ifdef Q_OS_WIN
#include <QProcess>
#endif

namespace tavik {

MessageAnswer QtMessageBox::show(const QString &text, MessageButtons buttons, const QString &title)
{
    return showWithDetails(text, buttons, title, QString());
}

MessageAnswer QtMessageBox::showWithDetails(const QString &text, MessageButtons buttons, const QString &title,
                                            const QString &details)
{
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(title);
    // Texts may carry values from outside (a service's version string): never rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // Shown as plain text, behind the box's own "Show Details..." button.
    if (!details.isEmpty())
        box.setDetailedText(details);
    switch (buttons) {
    case MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        break;
    case MessageButtons::RetryCancel:
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Retry);
        // Escape or the close box answers Cancel.
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    const QMessageBox::StandardButton pressed = clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
    switch (pressed) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Retry:
        return MessageAnswer::Retry;
    default:
        break;
    }
    // Closed some other way (the program is ending): the safe answer of each kind.
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::YesNo:
        return MessageAnswer::No;
    case MessageButtons::RetryCancel:
        return MessageAnswer::Cancel;
    }
    return MessageAnswer::Cancel;
}

QString QtSettingsStore::read(const QString &application, const QString &section, const QString &key,
                              const QString &defaultValue)
{
    QSettings store(QSettings::IniFormat, QSettings::UserScope, application);
    // A file the parser cannot read counts as empty. An access error is no reason to ignore what was
    // read: Qt shares one parsed file between its settings objects, so the failed write of a read-only
    // file (whose values are still there) would otherwise hide them from every later read.
    if (store.status() == QSettings::FormatError)
        return defaultValue;
    // Values are never validated; anything that is not one text (a hand-edited list) reads as missing.
    const QVariant value = store.value(section + QLatin1Char('/') + key);
    if (!value.isValid() || value.typeId() == QMetaType::QStringList)
        return defaultValue;
    return value.toString();
}

void QtSettingsStore::write(const QString &application, const QString &section, const QString &key,
                            const QString &value)
{
    QSettings store(QSettings::IniFormat, QSettings::UserScope, application);
    store.setValue(section + QLatin1Char('/') + key, value);
    // The file says who the user is (the e-mail address) and what was ordered: it is the user's alone.
    // A new one is made so before it gets its first value, and the replacement below keeps the mode of
    // the file it replaces; an existing one loses what others may do with it (its owner keeps what the
    // owner had, so a read-only file stays read-only).
    QFile file(store.fileName());
    const QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (file.exists()) {
        file.setPermissions(file.permissions() & ownerOnly);
    } else if (QDir().mkpath(QFileInfo(file).path())) {
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.close();
    }
    // The file is replaced atomically and flushed to disk; a crash a moment later loses nothing.
    // A store that cannot be written is not the user's concern: the value is silently lost.
    store.sync();
}

void QtLauncher::open(const QString &address)
{
#ifdef Q_OS_WIN
    QProcess::startDetached(QStringLiteral("explorer.exe"), {address});
#else
    QDesktopServices::openUrl(QUrl(address));
#endif
}

void QtAppControl::pumpEvents()
{
    QCoreApplication::processEvents();
}

void QtAppControl::endNow()
{
    if (m_ending)
        return;
    m_ending = true;
    // Every running loop (a message box, the main loop) is told to return; code after a nested loop
    // checks ending().
    QCoreApplication::exit(0);
}

} // namespace tavik
