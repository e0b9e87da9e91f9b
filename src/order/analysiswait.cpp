#include "order/analysiswait.h"

#include "model/designtexts.h"

namespace tavik {

void analysisTick(WizardWindow &w, WizardState &s, SettingsStore &settings,
                  const std::function<void(int from, int to)> &pageChange)
{
    // The ring turns one place: each dot takes its clockwise neighbour's picture, through the hidden
    // spare slot. Pictures are shared, never copied or reloaded.
    auto &dots = w.waitingDots;
    constexpr int last = WaitingDots::RingCount - 1;
    dots[WaitingDots::Spare]->setPicture(dots[0]->picture());
    for (int k = 0; k < last; ++k)
        dots[k]->setPicture(dots[k + 1]->picture());
    dots[last]->setPicture(dots[WaitingDots::Spare]->picture());

    if (!s.orderAccepted)
        return;
    ++s.completionTicks;
    if (s.completionTicks < CompletionTickCount)
        return;

    w.fields[Fields::OrderId]->setText(s.orderId);
    settings.write(Settings::Application, Settings::Section, Settings::LastIdKey, s.orderId);
    LabelControl *text = w.labels[Labels::CompleteText];
    text->setCaption(text->caption().replace(QStringLiteral("$TIME$"), s.estimatedTime));
    if (pageChange)
        pageChange(Pages::Analysing, Pages::Complete);
    w.buttons[Buttons::Continue]->setVisible(true);
    w.buttonCaptions[Buttons::Continue]->setVisible(true);
    w.buttonCaptions[Buttons::Continue]->setCaption(DesignTexts::finishCaption());
    w.timer->setInterval(0);
}

} // namespace tavik
