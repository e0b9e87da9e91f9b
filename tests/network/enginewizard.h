// The wizard as the network tests drive it: the real engine in its host, as the program gives it,
// against the stand-in service at an address of the test's choosing.
#pragma once

#include "order/orderexchange.h"
#include "support/fakes.h"
#include "support/patience.h"

#include <memory>

namespace tavik::test {

// On the setup page with the sample answers, ANALYSE! not yet pressed, the host started, and the
// machine's patience as the exchange's wait limit. Needs TAVIK_TEST_ENGINE_MODULE.
inline std::unique_ptr<WizardFixture> engineWizardOnSetupPage(const QString &hostAndPort,
                                                              const QString &scheme)
{
    auto f = std::make_unique<WizardFixture>(WizardConfig{
        QStringLiteral("tavik.example"), QStringLiteral("www.tavik.example"), hostAndPort, scheme});
    f->useEngineModule(QStringLiteral(TAVIK_TEST_ENGINE_MODULE));
    f->start();
    f->fillUpTo(Page::Setup, WizardFixture::sampleAnswers());
    f->wizard->exchange().setWaitLimitMs(HonestWaitLimitMs);
    return f;
}

} // namespace tavik::test
