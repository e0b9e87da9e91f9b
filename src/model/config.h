// Where the wizard sends its customers, and the names it goes by. Compiled in; tests build wizards
// against any host.
#pragma once

#include <QString>

namespace tavik {

// The program's name, as the desktop, the notification area and the settings store know it.
inline const QString ProgramName = QStringLiteral("Tavik Wizard");

// This build's version, the project's own. The service's address names it, and the service's order form
// says which version is the latest.
QString clientVersion();

// What the wizard keeps between runs: the e-mail address of the last order placed and the identification
// of the last order accepted, in one section of the settings store.
namespace Settings {
inline const QString Application = ProgramName;
inline const QString Section = QStringLiteral("Menu");
inline const QString EmailKey = QStringLiteral("Email");
inline const QString LastIdKey = QStringLiteral("LastID");
} // namespace Settings

struct WizardConfig {
    QString vendorDomain; // e.g. "tavik.example", lower case
    QString webHost;      // e.g. "www.tavik.example"
    QString apiHost;      // e.g. "api.tavik.example" or "127.0.0.1:8080"
    QString apiScheme;    // "https", or "http" for a loopback stand-in

    static WizardConfig builtIn();

    // The vendor's own pages go by the service's scheme: a build that orders over https never sends
    // the user to a plain-http page whose installer anyone on the way could swap.
    QString homePage() const { return webScheme() + QStringLiteral("://") + webHost + QStringLiteral("/"); }
    QString downloadsPage() const
    {
        return webScheme() + QStringLiteral("://") + webHost + QStringLiteral("/downloads/");
    }
    QString webScheme() const { return apiScheme.toLower(); }
    QString serviceAddress() const
    {
        return apiScheme + QStringLiteral("://") + apiHost + QStringLiteral("/version") + clientVersion() +
               QStringLiteral("/api.php");
    }
};

} // namespace tavik
