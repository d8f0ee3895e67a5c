/*
 * Builds a page with a single word-wrapped note and places it; there are no input widgets to load
 * or save.
 */
#include "optionspanel/formats/WavOptions.h"

#include <QLabel>

namespace sw::optionspanel {

namespace {

constexpr controls::Place kTable[] = {
    {"Label22", 10037, {10, 10, 489, 48}},
};

} // namespace

WavOptions::WavOptions(QWidget* parent, int index) : FormatOptions(parent, index)
{
    addLabel(this, "Label22", Qt::AlignLeft | Qt::AlignTop)->setWordWrap(true);
    place(this, kTable);
}

} // namespace sw::optionspanel
