#pragma once
// Option buttons laid out in more than one row still read as one list: the arrow keys go to the
// next or previous option in the given (reading) order, across rows and round from the last to
// the first, and choose it as the arrow keys do in a single row. Right and Down go forward
// (Left forward when right-to-left). Tab stops once in the list, on the chosen option.
#include <QList>

class QAbstractButton;

namespace sw::controls {

void chainOptionsInOrder(const QList<QAbstractButton*>& options);

} // namespace sw::controls
