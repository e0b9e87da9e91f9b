#include "service/analysiswait.h"

namespace tavik {

void analysisTick(WizardWindow &w, WizardState &s, SettingsStore &settings,
                  const std::function<void(int from, int to)> &pageChange)
{
    // The ring turns one place: each dot takes its clockwise neighbour's picture, through the hidden
    // spare slot. Pictures are shared, never copied or reloaded.
    auto &dots = w.FrameWaiting;
    dots[12]->setPicture(dots[0]->picture());
    for (size_t k = 0; k < 11; ++k)
        dots[k]->setPicture(dots[k + 1]->picture());
    dots[11]->setPicture(dots[12]->picture());

    if (!s.OrderAccepted)
        return;
    ++s.CompletionTicks;
    if (s.CompletionTicks < CompletionTickCount)
        return;

    w.FrameText[3]->setText(s.OrderId);
    settings.write(QStringLiteral("Tavik Wizard"), QStringLiteral("Menu"), QStringLiteral("LastID"),
                   s.OrderId);
    w.FormLabel[17]->setCaption(
        w.FormLabel[17]->caption().replace(QStringLiteral("$TIME$"), s.EstimatedTime));
    if (pageChange)
        pageChange(4, 5);
    w.FormImage[1]->setVisible(true);
    w.FormImageTxt[1]->setVisible(true);
    w.FormImageTxt[1]->setCaption(QStringLiteral("Finish"));
    w.FormScroller->setInterval(0);
}

} // namespace tavik
