// Where the wizard sends its customers. Compiled in; tests build wizards against any host.
#pragma once

#include <QString>

namespace tavik {

struct WizardConfig {
    QString vendorDomain; // e.g. "tavik.example", lower case
    QString webHost;      // e.g. "www.tavik.example"
    QString apiHost;      // e.g. "api.tavik.example" or "127.0.0.1:8080"
    QString apiScheme;    // "https", or "http" for a loopback stand-in

    static WizardConfig builtIn();

    QString homePage() const { return QStringLiteral("http://") + webHost + QStringLiteral("/"); }
    QString downloadsPage() const
    {
        return QStringLiteral("http://") + webHost + QStringLiteral("/downloads/");
    }
    QString serviceAddress() const
    {
        return apiScheme + QStringLiteral("://") + apiHost + QStringLiteral("/version1.0.0/api.php");
    }
};

} // namespace tavik
