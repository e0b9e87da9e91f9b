// The dialog in which the user gives a proxy's user name and password, when a proxy on the way to the
// service asks for them. It looks as the wizard's message boxes do (the desktop's palette and fonts, the
// warning icon), so it follows a dark desktop and a scaled screen as they do.
#pragma once

#include "platform/services.h"

#include <QDialog>
#include <QHash>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavik {

class ProxyLoginDialog : public QDialog {
    Q_OBJECT
public:
    // `proxyHost`: the proxy that asks, shown as it is; `refused`: it refused the login given last time.
    ProxyLoginDialog(const QString &proxyHost, bool refused, QWidget *parent = nullptr);

    static QString titleText() { return QStringLiteral("Proxy Login Required?"); }
    static QString messageText(const QString &proxyHost, bool refused);

    QLabel *message() const { return m_message; }
    QLineEdit *userField() const { return m_user; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *okButton() const;
    QPushButton *cancelButton() const;

    // What was typed, taken out of the dialog: its fields are empty afterwards.
    ProxyLogin takeLogin();

private:
    QLabel *m_message = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};

// The product's way of asking: the dialog, modal over the wizard's window. It remembers, in memory only,
// the user name given for each proxy, to offer it again after a refusal.
class DialogProxyLogin : public ProxyLoginService {
public:
    std::optional<ProxyLogin> ask(const QString &proxyHost, bool refused) override;

private:
    QHash<QString, QString> m_lastUsers;
};

} // namespace tavik
