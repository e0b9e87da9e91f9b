// Tavik Wizard: orders a content-analysis report in six pages.
#include "app/wizard.h"
#include "model/config.h"
#include "platform/qt/qtplatform.h"
#include "ui/proxylogindialog.h"

#include <QApplication>
#include <QLoggingCategory>

int main(int argc, char *argv[])
{
    // The program takes no arguments: only its own name reaches the toolkit.
    int toolkitArgc = argc > 0 ? 1 : 0;
    QApplication app(toolkitArgc, argv);
    QApplication::setApplicationName(tavik::ProgramName);
    QApplication::setApplicationVersion(tavik::clientVersion());
    // The engine describes its graphics set-up when it starts; that is for its developers, not ours.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // The wizard decides when it ends; closing its window asks first.
    QApplication::setQuitOnLastWindowClosed(false);

    tavik::QtPlatform platform;
    // The proxy's login dialog is the wizard's own, not the desktop's.
    tavik::DialogProxyLogin proxyLogin;
    tavik::Platform services = platform.platform();
    services.proxyLogin = &proxyLogin;
    tavik::Wizard wizard(tavik::WizardConfig::builtIn(), services);
    wizard.show();
    return app.exec();
}
