#include "ui/proxylogindialog.h"

#include "widgets/accessibility.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace tavik {

QString ProxyLoginDialog::messageText(const QString &proxyHost, bool refused)
{
    if (refused)
        return QStringLiteral("The proxy server %1 refused that user name and password?\n\n"
                              "Please check them and enter them again...")
            .arg(proxyHost);
    return QStringLiteral("The proxy server %1 asks for a user name and password before Tavik Wizard can "
                          "reach the service?\n\nPlease enter them; Tavik Wizard uses them for this order "
                          "only and never saves them...")
        .arg(proxyHost);
}

ProxyLoginDialog::ProxyLoginDialog(const QString &proxyHost, bool refused, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(titleText());
    setModal(true);

    auto *icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    setAccessibleHidden(icon);

    // The proxy's name comes from the desktop's settings or the environment: never rich text.
    m_message = new QLabel(messageText(proxyHost, refused), this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    // As wide as a message box's text, in the desktop's own font, whatever the screen's scale.
    m_message->setMinimumWidth(fontMetrics().averageCharWidth() * 52);

    m_user = new QLineEdit(this);
    m_user->setAccessibleName(QStringLiteral("User name"));
    m_password = new QLineEdit(this);
    m_password->setAccessibleName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    // As the account's password: no input method sees it, and a screen reader hears bullets.
    m_password->setAttribute(Qt::WA_InputMethodEnabled, false);
    setAccessibleTextSilent(m_password);
    for (QLineEdit *field : {m_user, m_password})
        setAccessibleFocusFirst(field);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("&User name:"), m_user);
    fields->addRow(QStringLiteral("&Password:"), m_password);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton()->setDefault(true);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A proxy's login always has a user name; the password may be empty.
    okButton()->setEnabled(false);
    connect(m_user, &QLineEdit::textChanged, this,
            [this](const QString &text) { okButton()->setEnabled(!text.isEmpty()); });

    auto *grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 2, 1);
    grid->addWidget(m_message, 0, 1);
    grid->addLayout(fields, 1, 1);
    grid->addWidget(m_buttons, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(grid->verticalSpacing() * 2);
    // Its size follows its text and fonts, as a message box's does.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    setAccessibleDescription(m_message->text());
    m_user->setFocus();
}

QPushButton *ProxyLoginDialog::okButton() const
{
    return m_buttons->button(QDialogButtonBox::Ok);
}

QPushButton *ProxyLoginDialog::cancelButton() const
{
    return m_buttons->button(QDialogButtonBox::Cancel);
}

ProxyLogin ProxyLoginDialog::takeLogin()
{
    ProxyLogin login{m_user->text(), m_password->text()};
    // Set, not cleared: setting a text also drops what the field kept for undoing, each character typed.
    // The copies taken are then the only ones.
    m_password->setText(QString());
    m_user->setText(QString());
    return login;
}

std::optional<ProxyLogin> DialogProxyLogin::ask(const QString &proxyHost, bool refused)
{
    ProxyLoginDialog dialog(proxyHost, refused, QApplication::activeWindow());
    // After a refusal the user name the user gave is there again: most often the password was mistyped.
    if (refused && m_lastUsers.contains(proxyHost)) {
        dialog.userField()->setText(m_lastUsers.value(proxyHost));
        dialog.passwordField()->setFocus();
    }
    // Closed any other way than OK (Escape, its close box, the program's end): cancelled.
    const bool given = dialog.exec() == QDialog::Accepted;
    ProxyLogin login = dialog.takeLogin();
    if (!given) {
        login.wipePassword();
        return std::nullopt;
    }
    m_lastUsers.insert(proxyHost, login.user);
    return login;
}

} // namespace tavik
