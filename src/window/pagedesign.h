// The controls of the wizard's pages as designed, one row each, in the order they are made (siblings
// stack in that order).
#pragma once

#include "model/config.h"
#include "model/controlindexes.h"

#include <QString>
#include <vector>

namespace tavik {

// What a row makes: a label (page text, heading or field title), the frame drawn around a field (the
// list's is square and lighter), a field (the list has many lines), or a picture.
enum class ControlKind { Text, Heading, Title, Frame, ListFrame, Field, List, Arrow, Illustration };

// The control a row makes, by its index in the array its kind fills.
struct ControlName {
    constexpr ControlName(Label label) : number(indexNumber(label)) {}
    constexpr ControlName(Field field) : number(indexNumber(field)) {}
    constexpr ControlName(Arrow arrow) : number(indexNumber(arrow)) {}
    constexpr ControlName(Illustration illustration) : number(indexNumber(illustration)) {}
    int number;
};

struct TwipsRect {
    float left, top, width, height;
};

struct PageControl {
    ControlKind kind;
    ControlName name;
    Page page;
    TwipsRect rect;    // on its page
    QString text = {}; // a label's caption
    const char *picture = nullptr;
    Qt::Alignment alignment = Qt::AlignLeft;
};

std::vector<PageControl> pageDesign(const WizardConfig &config);

} // namespace tavik
