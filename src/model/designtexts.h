// The wizard's own long texts, as designed (line-break marks included).
#pragma once

#include "model/config.h"
#include "model/controlindexes.h"

#include <QString>

namespace tavik {

namespace DesignTexts {

QString headerTitle();
QString headerIntroduction();
// The title of page `page` (Page::Introduction ... Page::Complete) in the progress strip.
QString pageTitle(Page page);
QString introductionText();
QString sampleText();
QString sampleLegend();
QString websiteText();
QString competitorsText();
QString setupText(const WizardConfig &config);
QString analysingText(const WizardConfig &config);
QString completeText();
QString websiteHint();
QString emailHint();

// Continue's caption on each page: "Continue" until the setup page, where it places the order, and
// "Finish" once the order is complete.
QString continueCaption();
QString analyseCaption();
QString finishCaption();

} // namespace DesignTexts

} // namespace tavik
