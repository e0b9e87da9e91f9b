/*
 * Describes the labels, frames, fields, arrows and illustrations of the wizard's pages as plain
 * rows, without creating a widget. WizardWindow::buildPages walks the rows once and turns each
 * into a control on the row's page, filed in the array that its kind selects. Longer texts come
 * from DesignTexts, and two of them, on the Setup and Analysing pages, also take the
 * configuration. A field and the frame around it are separate rows that share one Field index.
 */
#include "window/pagedesign.h"

#include "model/designtexts.h"

namespace tavik {

// Builds the rows afresh at each call and hands them over by value, so the caller owns them. The
// picture names are string literals and outlive the vector. Rectangles are in twips from the
// page's top left corner: {2160, 5760, 10455, 735} is a frame at pixel 144, 384 that measures 697
// by 49.
std::vector<PageControl> pageDesign(const WizardConfig &config)
{
    using K = ControlKind;
    // A frame's row has to come before its field's, or the frame would be stacked over the field.
    // The website field lies 2280 - 2160 = 120 twips, 8 pixels, inside its frame. Kind and name
    // must agree too: ControlName keeps a bare number, so a Text row with a Field index would land
    // in some label's slot. Two rows of one array with the same index would leave just the later
    // control in it.
    return {
        // The Introduction page: its text, the heading and texts beside the sample report, and the
        // report's scroll arrows.
        {K::Text,
         Label::IntroductionText,
         Page::Introduction,
         {480, 480, 13725, 885},
         DesignTexts::introductionText()},
        {K::Heading,
         Label::SampleHeading,
         Page::Introduction,
         {8160, 1320, 6045, 405},
         QStringLiteral("If you have not yet seen a Tavik Report?")},
        {K::Text, Label::SampleText, Page::Introduction, {8160, 1800, 6045, 1725}, DesignTexts::sampleText()},
        {K::Text,
         Label::SampleLegend,
         Page::Introduction,
         {8160, 3480, 6045, 3525},
         DesignTexts::sampleLegend()},
        {K::Arrow, Arrow::Up, Page::Introduction, {2160, 1200, 3840, 300}, {}, "arrow-up.png"},
        {K::Arrow, Arrow::Down, Page::Introduction, {2160, 7200, 3840, 300}, {}, "arrow-down.png"},
        {K::Arrow, Arrow::Left, Page::Introduction, {120, 2400, 300, 3840}, {}, "arrow-left.png"},
        {K::Arrow, Arrow::Right, Page::Introduction, {7440, 2400, 300, 3840}, {}, "arrow-right.png"},

        // The Website page.
        {K::Text,
         Label::WebsiteText,
         Page::Website,
         {700, 700, 7845, 2805},
         DesignTexts::websiteText(),
         nullptr,
         Qt::AlignRight},
        {K::Illustration,
         Illustration::WebsiteCopy,
         Page::Website,
         {9000, 720, 5055, 2700},
         {},
         "website-copy.png"},
        {K::Text,
         Label::PasteHint,
         Page::Website,
         {9000, 3480, 5055, 405},
         QStringLiteral("Paste into the grey box below..."),
         nullptr,
         Qt::AlignHCenter},
        {K::Title,
         Label::WebsiteTitle,
         Page::Website,
         {2160, 5400, 7995, 300},
         QStringLiteral("Your Website Page To Analyse:")},
        {K::Frame, Field::Website, Page::Website, {2160, 5760, 10455, 735}},
        {K::Field, Field::Website, Page::Website, {2280, 5880, 10215, 460}},

        // The Competitors page.
        {K::Illustration,
         Illustration::CompetitorCopy,
         Page::Competitors,
         {480, 360, 5595, 2925},
         {},
         "competitor-copy.png"},
        {K::Text,
         Label::CompetitorsText,
         Page::Competitors,
         {6480, 360, 7965, 3045},
         DesignTexts::competitorsText()},
        {K::Title,
         Label::CompetitorsTitle,
         Page::Competitors,
         {720, 3360, 3555, 285},
         QStringLiteral("Your Competitor List:  ")},
        {K::ListFrame, Field::Competitors, Page::Competitors, {720, 3720, 13335, 2895}},
        {K::List, Field::Competitors, Page::Competitors, {840, 3840, 13095, 2655}},

        // The Setup page.
        {K::Text,
         Label::SetupText,
         Page::Setup,
         {700, 840, 13245, 1245},
         DesignTexts::setupText(config),
         nullptr,
         Qt::AlignHCenter},
        {K::Title,
         Label::EmailTitle,
         Page::Setup,
         {2040, 2400, 8000, 300},
         QStringLiteral("New Account Email Address:")},
        {K::Frame, Field::Email, Page::Setup, {2040, 2760, 10455, 735}},
        {K::Field, Field::Email, Page::Setup, {2160, 2880, 10215, 460}},
        {K::Title,
         Label::PasswordTitle,
         Page::Setup,
         {2040, 3600, 7995, 300},
         QStringLiteral("Choose Account Password:")},
        {K::Frame, Field::Password, Page::Setup, {2040, 3960, 10455, 735}},
        {K::Field, Field::Password, Page::Setup, {2160, 4080, 10215, 540}},

        // The Analysing page.
        {K::Text,
         Label::AnalysingText,
         Page::Analysing,
         {700, 840, 13245, 1245},
         DesignTexts::analysingText(config),
         nullptr,
         Qt::AlignHCenter},

        // The Complete page.
        {K::Text,
         Label::CompleteText,
         Page::Complete,
         {700, 840, 13245, 1245},
         DesignTexts::completeText(),
         nullptr,
         Qt::AlignHCenter},
        {K::Title,
         Label::OrderIdTitle,
         Page::Complete,
         {2040, 2400, 8000, 300},
         QStringLiteral("Your Order Identification Number:")},
        {K::Frame, Field::OrderId, Page::Complete, {2040, 2760, 10455, 735}},
        {K::Field, Field::OrderId, Page::Complete, {2160, 2880, 10215, 460}},
    };
}

} // namespace tavik
