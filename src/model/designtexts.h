// The wizard's own long texts, as designed (line-break marks included).
#pragma once

#include "model/config.h"

#include <QString>

namespace tavik {

namespace DesignTexts {

QString headerTitle();
QString headerIntroduction();
QString pageTitle(int page);
QString page0TextA();
QString page0TextB();
QString page0TextC();
QString page1Text();
QString page2Text();
QString page3Text(const WizardConfig &config);
QString page4Text(const WizardConfig &config);
QString page5Text();
QString websiteHint();
QString emailHint();

} // namespace DesignTexts

} // namespace tavik
