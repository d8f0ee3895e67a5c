#pragma once
// A container described as a table instead of placed control by control. Each entry names a
// child (its objectName), the caption message id it shows (0 for none), its rectangle at the
// container's base size, and which edges it keeps its distance to when the container is larger
// or smaller than that. One PlacementLayout places every entry from the table on each pass,
// mirrored with QStyle::visualRect when the container is right-to-left, so mirroring never
// accumulates; the table's order is the Tab order.
//
// An input (option list, spin box, text field, slider) names the caption beside it in the
// label column: that caption becomes its buddy (QLabel::setBuddy, so a mnemonic reaches it) and
// its text the input's accessible name, re-read whenever the captions are fitted again. The
// caption may be a label or an option button whose text says what the input holds.
#include <QLayout>
#include <QList>
#include <QRect>
#include <QStringList>
#include <span>

namespace sw::controls {

enum Keep : unsigned {
    KeepLeft = 1u,
    KeepRight = 2u,
    KeepTop = 4u,
    KeepBottom = 8u,
    KeepTopLeft = KeepLeft | KeepTop,
    KeepAll = KeepLeft | KeepRight | KeepTop | KeepBottom,
};

struct Place {
    const char* name;  // objectName of the child
    int captionId;     // message id of its caption, 0 when it has none
    QRect base;        // geometry at the container's base size, left-to-right
    unsigned keep = KeepTopLeft;
    const char* label = nullptr;  // objectName of the caption that labels it, if any
};

// The rectangle of `place` inside a container of `size` whose base size is `baseSize`,
// left-to-right. An edge kept on both sides stretches; kept on the far side only, it moves;
// kept on neither, it keeps its share of the extra space centred.
QRect placedRect(const Place& place, QSize baseSize, QSize size);

// The entry of `table` named `name`; null when there is none.
const Place* findPlace(std::span<const Place> table, const char* name);

class PlacementLayout : public QLayout {
public:
    // The layout becomes `container`'s layout; `baseSize` is the size the table was drawn for.
    PlacementLayout(QWidget* container, QSize baseSize);
    ~PlacementLayout() override;

    // Adds a child under the table entry; the child is reparented to the container and named.
    void addPlaced(QWidget* child, const Place& place);
    // Adds children already below the container, found by name. Every entry must name exactly
    // one direct child: one that names none or several is left out, recorded in tableFaults()
    // and, in a debug build, stops the program.
    void addTable(std::span<const Place> table);
    // "name: no control" or "name: N controls" for every entry addTable could not resolve, and
    // "name: no label X" for a label column naming no child.
    const QStringList& tableFaults() const { return m_faults; }

    QSize baseSize() const { return m_base; }
    // The entries in table order, as the Tab order and the caption pass read them.
    const QList<Place>& places() const { return m_places; }
    QWidget* widgetAt(int index) const;
    // Every placed child that can take the focus, in table order; a placed child that is itself
    // described by a table contributes its own children in their table order instead.
    QList<QWidget*> focusChain() const;
    // Chains the focus of focusChain() in that order.
    void applyTabOrder() const;
    // Places the table now against the container's current size and direction, also while the
    // container is hidden (Qt only re-runs a layout by itself on a visible container).
    void placeNow();
    // Fits every placed control's caption into its rectangle at the base size (CaptionFit.h):
    // after the captions were set, and again whenever they change language or style.
    void fitCaptions();
    // Ties every entry of the label column to its caption: buddy and accessible name.
    void applyLabels() const;
    // Fits one placed control's caption again after its text changed (and renames the inputs
    // it labels); false when `control` is not placed by a table.
    static bool fitCaptionOf(QWidget* control);
    // The entry `control` is placed by, in the table of its container; null when none.
    static const Place* placeOf(const QWidget* control);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QSize m_base;
    QList<QLayoutItem*> m_items;
    QList<Place> m_places;
    QStringList m_faults;
};

} // namespace sw::controls
