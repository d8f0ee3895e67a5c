#pragma once
// The options of one output format: the sub-panel frFormat(index) of the formats panel. Each
// format has one class; the panel only shows the chosen one and moves values through load()
// and save(). Captions come from the caption pass by object name (the placement tables give
// their message ids); only texts that are no caption (value labels, hidden options) are set here.
#include "controls/PlacementLayout.h"
#include "settings/FormatRegistry.h"
#include "settings/OutputOptions.h"

#include <QFrame>
#include <QSize>
#include <span>

class QComboBox;
class QLabel;

namespace sw::controls {
class Slider;
}

namespace sw::optionspanel {

class FormatOptions : public QFrame {
    Q_OBJECT
public:
    // Every sub-panel's rectangle inside the formats panel; its table is drawn for this size.
    static constexpr QRect kGeometry{10, 40, 509, 176};

    FormatOptions(QWidget* parent, int index);

    // The object name of format `index`'s sub-panel: frFormat(0..3) for the first four,
    // frFormat(5..7) for the later three (frFormat(4) is the WMA notice).
    static QString frameName(int index);

    // Shows `options` in the controls, running each control's handler as a load does.
    virtual void load(const settings::OutputOptions& options) = 0;
    // Writes the controls' values into `options` (only this format's fields).
    virtual void save(settings::OutputOptions& options) const = 0;

protected:
    // Places the children named in `table` (created beforehand below `container`).
    static void place(QWidget* container, std::span<const controls::Place> table);
    static QLabel* addLabel(QWidget* parent, const char* name,
                            Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
    static QComboBox* addList(QWidget* parent, const char* name, const QStringList& items);
    // The slider of the stored setting `name`, with that setting's range and default.
    static controls::Slider* addSlider(QWidget* parent, const char* name);
    template <typename W>
    static W* add(QWidget* parent, const char* name)
    {
        auto* w = new W(parent);
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }
    // An index outside the list is refused and the list keeps its entry; -1 clears it.
    static void setIndex(QComboBox* list, int index);
};

// The options widget of `format`, as frameName(format.index) below `parent`.
FormatOptions* createFormatOptions(const settings::OutputFormat& format, QWidget* parent);

} // namespace sw::optionspanel
