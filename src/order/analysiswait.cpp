/*
 * Each call turns the ring of dots one place; once the order is accepted it also counts calls, and
 * from the fiftieth counted one it fills in, saves and shows the result.
 */
#include "order/analysiswait.h"

#include "model/designtexts.h"

namespace tavik {

void analysisTick(WizardWindow &w, WizardState &s, SettingsStore &settings,
                  const std::function<void(Page from, Page to)> &pageChange)
{
    // The ring turns one place: each dot takes its clockwise neighbour's picture, through the hidden
    // spare slot. Pictures are shared, never copied or reloaded.
    auto &dots = w.waitingDots;
    constexpr int last = indexNumber(WaitingDot::RingCount) - 1;
    const auto dot = [](int k) { return static_cast<WaitingDot>(k); };
    // Dot 0's picture is set aside first because the loop overwrites dot 0 at once; the last dot
    // takes it from the spare afterwards.
    dots[WaitingDot::Spare]->setPicture(dots[dot(0)]->picture());
    for (int k = 0; k < last; ++k)
        dots[dot(k)]->setPicture(dots[dot(k + 1)]->picture());
    dots[dot(last)]->setPicture(dots[WaitingDot::Spare]->picture());

    if (!s.orderAccepted)
        return;
    ++s.completionTicks;
    // The count is not reset here, so a further tick would run the steps below again.
    if (s.completionTicks < CompletionTickCount)
        return;

    w.fields[Field::OrderId]->setText(s.orderId);
    settings.write(Settings::Application, Settings::Section, Settings::LastIdKey, s.orderId);
    LabelControl *text = w.labels[Label::CompleteText];
    // Filling in the time uses up the placeholder, so the caption must be set anew before another
    // time can go in.
    text->setCaption(text->caption().replace(QStringLiteral("$TIME$"), s.estimatedTime));
    if (pageChange)
        pageChange(Page::Analysing, Page::Complete);
    w.buttons[Button::Continue]->setVisible(true);
    w.buttonCaptions[Button::Continue]->setVisible(true);
    w.buttonCaptions[Button::Continue]->setCaption(DesignTexts::finishCaption());
    w.timer->setInterval(0);
}

} // namespace tavik
