// The indexes of the window's controls, for the controls the code means one by one.
#pragma once

namespace tavik {

// Each `Count` is its array's size.

// The pages in the order the wizard shows them. A page's index is also that of its title, marker and
// arrow in the progress strip (stepMarkers, stepTitles, stepArrows) and the state's currentStep
// while it is in front.
namespace Pages {
enum : int { Introduction, Website, Competitors, Setup, Analysing, Complete, Count };
}

// The picture buttons (buttons), their captions (buttonCaptions) and icons (buttonIcons) share the index.
namespace Buttons {
enum : int { Logo, Continue, Previous, Cancel, Help, Count };
}

// The text fields (fields) and the rounded boxes drawn around them (fieldFrames).
namespace Fields {
enum : int { Email, Website, Competitors, OrderId, Password, Count };
}

// labels: the header's texts (each drawn twice, grey behind white for a shadow), then each page's
// texts and the titles above its fields.
namespace Labels {
enum : int {
    // The header.
    HeaderTitle,
    HeaderTitleShadow,
    HeaderText,
    HeaderTextShadow,
    // The Introduction page: its text, and the heading and texts beside the sample report.
    IntroductionText,
    SampleHeading,
    SampleText,
    SampleLegend,
    // The Setup page: its text and the e-mail field's title.
    SetupText,
    EmailTitle,
    // The Website page: the field's title, the text and the hint under the illustration.
    WebsiteTitle,
    WebsiteText,
    PasteHint,
    // The Competitors page: the list's title and the text.
    CompetitorsTitle,
    CompetitorsText,
    // The Analysing page.
    AnalysingText,
    // The Complete page: the identification's title and the text.
    OrderIdTitle,
    CompleteText,
    // The Setup page again: the password field's title.
    PasswordTitle,
    Count
};
}

// lines: the progress strip's top edge, drawn dark with a light line under it, and the line above the
// button bar.
namespace Lines {
enum : int { StripEdge, StripEdgeLight, ButtonBarEdge, Count };
}

// previewArrows, around the sample report on the Introduction page; the one held scrolls the report.
namespace Arrows {
enum : int { Up, Down, Left, Right, Count };
}

// illustrations: how to copy a page's address (page Website) and a competitor's link (page Competitors).
namespace Illustrations {
enum : int { WebsiteCopy, CompetitorCopy, Count };
}

// checks: whether each capture is announced in the notification area.
namespace Checks {
enum : int { TrayPopup, Count };
}

// waitingDots: a ring of dots turning clockwise from the top, and a hidden spare through which their
// pictures pass as the ring turns.
namespace WaitingDots {
enum : int { RingCount = 12, Spare = RingCount, Count };
}

} // namespace tavik
