/*
 * Turns the build's macros into the client version and the built-in configuration.
 */
#include "model/config.h"

#include "buildconfig.h"

namespace tavik {

QString clientVersion()
{
    return QStringLiteral(TAVIK_BUILD_VERSION);
}

WizardConfig WizardConfig::builtIn()
{
    // Filled by position: keep the order of WizardConfig's fields.
    return {QStringLiteral(TAVIK_BUILD_VENDOR_DOMAIN), QStringLiteral(TAVIK_BUILD_WEB_HOST),
            QStringLiteral(TAVIK_BUILD_API_HOST), QStringLiteral(TAVIK_BUILD_API_SCHEME)};
}

} // namespace tavik
