#pragma once
// A pick-only list that assistive technology reads by name and value: "Stereo Mode:, combo box,
// Joint Stereo". Qt's own list reads its current entry as its name on Linux (the name then says
// nothing of what the list is for, and two lists of bitrates sound alike); this one's name is
// its accessible name (set from the caption beside it) and its value the current entry.
#include <QComboBox>

namespace sw::controls {

class NamedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit NamedComboBox(QWidget* parent = nullptr);
};

} // namespace sw::controls
