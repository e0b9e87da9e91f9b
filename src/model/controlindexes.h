// The indexes of the window's controls, for the controls the code means one by one.
#pragma once

#include <array>
#include <cstddef>

namespace tavik {

// Each `Count` is its array's size.

// The pages in the order the wizard shows them. A page's index is also that of its title, marker and
// arrow in the progress strip (stepMarkers, stepTitles, stepArrows) and the state's currentStep
// while it is in front.
enum class Page { Introduction, Website, Competitors, Setup, Analysing, Complete, Count };

// The picture buttons (buttons), their captions (buttonCaptions) and icons (buttonIcons) share the index.
enum class Button { Logo, Continue, Previous, Cancel, Help, Count };

// The text fields (fields) and the rounded boxes drawn around them (fieldFrames).
enum class Field { Email, Website, Competitors, OrderId, Password, Count };

// labels: the header's texts (each drawn twice, grey behind white for a shadow), then each page's
// texts and the titles above its fields.
enum class Label {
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

// lines: the progress strip's top edge, drawn dark with a light line under it, and the line above the
// button bar.
enum class Line { StripEdge, StripEdgeLight, ButtonBarEdge, Count };

// previewArrows, around the sample report on the Introduction page; the one held scrolls the report.
enum class Arrow { Up, Down, Left, Right, Count };

// illustrations: how to copy a page's address (page Website) and a competitor's link (page Competitors).
enum class Illustration { WebsiteCopy, CompetitorCopy, Count };

// checks: whether each capture is announced in the notification area.
enum class Check { TrayPopup, Count };

// waitingDots: a ring of dots turning clockwise from the top, and a hidden spare through which their
// pictures pass as the ring turns.
enum class WaitingDot { RingCount = 12, Spare = RingCount, Count };

// An index as a number (a control's name carries it), and how many members an index enum has.
template <typename Index> constexpr int indexNumber(Index index)
{
    return static_cast<int>(index);
}
template <typename Index> constexpr int countOf()
{
    return static_cast<int>(Index::Count);
}

// Every member of an index enum in order, for a range-for: `for (Page page : every<Page>())`.
template <typename Index> class EveryIndex {
public:
    class Iterator {
    public:
        constexpr explicit Iterator(int number) : m_number(number) {}
        constexpr Index operator*() const { return static_cast<Index>(m_number); }
        constexpr Iterator &operator++()
        {
            ++m_number;
            return *this;
        }
        constexpr bool operator!=(const Iterator &other) const { return m_number != other.m_number; }

    private:
        int m_number;
    };
    constexpr Iterator begin() const { return Iterator(0); }
    constexpr Iterator end() const { return Iterator(countOf<Index>()); }
};
template <typename Index> constexpr EveryIndex<Index> every()
{
    return {};
}

// An array that only its own index enum can index, so a field's index cannot reach a button.
template <typename Index, typename T> class IndexedArray {
public:
    T &operator[](Index index) { return m_items[std::size_t(index)]; }
    const T &operator[](Index index) const { return m_items[std::size_t(index)]; }
    static constexpr std::size_t size() { return std::size_t(Index::Count); }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::array<T, std::size_t(Index::Count)> m_items{};
};

} // namespace tavik
