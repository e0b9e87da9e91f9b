/*
 * Supplies the wizard's fixed wording as QString values and keeps no state between calls. Thirteen
 * functions return a literal, setupText() and analysingText() splice a name from the configuration
 * into their sentences, and pageTitle() looks its word up by page number. Some texts carry marks
 * that the receiver has to handle: HTML line breaks need a label that shows rich text, and a time
 * placeholder comes back unreplaced. Some sentences also say where things lie on the page, so they
 * must change together with the layout in WizardWindow::buildPages().
 */
#include "model/designtexts.h"

#include "model/controlindexes.h"

#include <iterator>

namespace tavik::DesignTexts {

QString headerTitle()
{
    return QStringLiteral("Welcome to the Tavik Wizard");
}

QString headerIntroduction()
{
    return QStringLiteral(
        "Tavik provides you with a complete website content analysis solution; allowing you to ensure that "
        "your content is accurate, relevant and contains enough diversity over your competing websites to "
        "ensure positive results in all forms of online marketing. Simply follow the five easy steps below "
        "and let Tavik help you reach perfection.");
}

QString pageTitle(Page page)
{
    static const char *const titles[] = {"Introduction", "Website",   "Competitors",
                                         "Setup",        "Analysing", "Complete"};
    // Adding a page without a title, or a title without a page, stops the build here. The check
    // covers the number of titles, not their order, which has to follow the page numbers.
    static_assert(std::size(titles) == std::size_t(Page::Count));
    const int number = indexNumber(page);
    // The range is tested before the table is read, because an enumeration variable can hold a
    // number that has no name. Number 1 gives "Website", while -1 gives an empty string.
    return number >= 0 && number < countOf<Page>() ? QString::fromLatin1(titles[number]) : QString();
}

QString introductionText()
{
    return QStringLiteral(
        "Performing an accurate content analysis means we have to collect the right information for your "
        "site first. We estimate that this wizard should take between 5 to 10 minutes to complete, depending "
        "on your website ranking and how many online market areas you compete in.");
}

QString sampleText()
{
    // "To the left" holds because buildPages() puts the drag box at 480 twips and the texts of
    // that page at 8160.
    return QStringLiteral(
        "To the left of this text is a drag-able preview window of a typical Tavik Content Analysis report. "
        "Although this preview is a hypothetical example, your site report will be a true reflection of what "
        "your website actually looks like to a search engines crawler.");
}

QString sampleLegend()
{
    return QStringLiteral(
        "The report summary shows you the settings chosen, including your websites direct URL, search "
        "queries "
        "or pages crawled for your content analysis report. The Preview shows you a colour coded summary of "
        "your websites actual search engine indexable content, and it is highlighted in the colour of the "
        "data it represents to your page as a whole. Red content shows direct duplication, blue content show "
        "content which is highly similar to other content found on competitor websites, green content is "
        "actively improving your rank, as your page shows a marked improvement in rank when combining those "
        "phrases with your original search keywords.");
}

QString websiteText()
{
    // The box "below" and the illustration "to the right" are the field at 5880 twips down and the
    // picture at 9000 across on page 1.
    return QStringLiteral(
        "Next we need to know what webpage you would like to analyse? If you know the webpage URL you can "
        "type it into the box provided below, but if you are unsure, you can copy & paste it from your "
        "web-browsers address bar while viewing your chosen page itself.<br /><br />See the illustration to "
        "the right of this text for a quick glimpse on how to achieve this...");
}

QString competitorsText()
{
    return QStringLiteral(
        "Now comes the interesting part, you can choose which of your competitor websites you would like "
        "your web content compared with. The more sites you choose the better, because Taviks reports will "
        "help you ensure your content is better than all the chosen sites. We recommended you do a internet "
        "search with the keywords you would like your site to appear in, and list as many of those competing "
        "sites as possible.<br /><br />To make it easier for you, all you need to do is copy each competitor "
        "link to the clipboard, the Tavik Wizard will automatically paste your selection into the competitor "
        "box below...");
}

QString setupText(const WizardConfig &config)
{
    QString domain = config.vendorDomain;
    // An empty domain has no first character to change, so it is passed over and the sentence
    // simply lacks the name. Otherwise "example.com" becomes "Example.com"; the change is made on
    // a copy, and the configuration keeps its spelling.
    if (!domain.isEmpty())
        domain[0] = domain[0].toUpper();
    return QStringLiteral("The Tavik Wizard uses technology from ") + domain +
           QStringLiteral(
               " and for this reason a new account needs to be made, one account per email address ensures "
               "only you can access the reports you ordered. In some cases Tavik will send you a "
               "confirmation "
               "email to confirm that your address is correct, this may be a necessity of our privacy "
               "policy.");
}

QString analysingText(const WizardConfig &config)
{
    return QStringLiteral("Please wait while Tavik Wizard confirms your account and analysis details with ") +
           config.webHost + QStringLiteral(". This should only take a moment...");
}

QString completeText()
{
    // $TIME$ is returned as it stands. Whoever shows this text has to put the estimated time in
    // its place, and the mark must keep this spelling for that replacement to find it.
    return QStringLiteral(
        "Tavik Content Analysis service has received your job card and will email you with your report in "
        "$TIME$. During this time Tavik will analyse your websites content and compare it will all your "
        "competitors' content, generating your unique content analysis report. Please remember to store your "
        "unique ID in the box below, if you require any support services you will need it as a reference.");
}

QString websiteHint()
{
    // The .example ending is reserved for documentation, so the sample address cannot be a real
    // site.
    return QStringLiteral("http://www.your-website.example/optional-sub-page.html");
}

QString emailHint()
{
    return QStringLiteral("your.name@your-website.example");
}

// The captions are centred: the blanks keep clear of the button's icon.
QString continueCaption()
{
    // Seven trailing blanks push the centred word to the left. buildButtonBar() spells the same
    // caption out itself, so the two must be changed together or the button's text will shift when
    // it is set again.
    return QStringLiteral("Continue       ");
}

QString analyseCaption()
{
    return QStringLiteral("ANALYSE!");
}

QString finishCaption()
{
    return QStringLiteral("Finish");
}

} // namespace tavik::DesignTexts
