/*
 * Places child widgets from a table of rectangles drawn for one base size, recomputing each
 * rectangle from that table whenever the container gets a new geometry. The named children must
 * exist before addTable runs; it finds them and hands them to addPlaced, which grows two parallel
 * lists. m_places[i] describes m_items[i], and the layout, caption, label and focus passes rely on
 * that shared index. Fitting captions ends by reading their texts back into accessible names, and
 * the Tab order comes from the same lists, descending into nested containers of this kind.
 */
#include "controls/PlacementLayout.h"

#include "controls/CaptionFit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QStyle>
#include <QWidget>
#include <string_view>

namespace sw::controls {

namespace {

// One axis: start and length at the base extent, moved or stretched by `extra` pixels.
std::pair<int, int> placeAxis(int start, int length, int extra, bool keepNear, bool keepFar)
{
    // With start 10 and length 100, an extra of 30 gives length 130; an extra of -120 gives 0, not
    // a negative length.
    if (keepNear && keepFar)
        return {start, std::max(0, length + extra)};
    if (keepFar)
        return {start + extra, length};
    if (keepNear)
        return {start, length};
    // Integer division drops the odd pixel: an extra of 31 moves the start by 15, one of -31 by
    // -15.
    return {start + extra / 2, length};
}

} // namespace

// Example: base x 300 and width 80 in a 400 wide table, keeping only the right edge. At width 460
// the extra is 60, so x becomes 360 and the gap on the right stays 20.
QRect placedRect(const Place& place, QSize baseSize, QSize size)
{
    const auto [x, w] = placeAxis(place.base.x(), place.base.width(), size.width() - baseSize.width(),
                                  place.keep & KeepLeft, place.keep & KeepRight);
    const auto [y, h] = placeAxis(place.base.y(), place.base.height(), size.height() - baseSize.height(),
                                  place.keep & KeepTop, place.keep & KeepBottom);
    return {x, y, w, h};
}

// Compares the characters, not the pointers, and the first of several equal names wins. The result
// points into the caller's table and lives no longer than it.
const Place* findPlace(std::span<const Place> table, const char* name)
{
    for (const Place& p : table)
        if (std::string_view(p.name) == name)
            return &p;
    return nullptr;
}

PlacementLayout::PlacementLayout(QWidget* container, QSize baseSize) : QLayout(container), m_base(baseSize)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    setSizeConstraint(QLayout::SetNoConstraint);
    // The table is drawn against the whole container, frame line included.
    container->setAttribute(Qt::WA_LayoutOnEntireRect);
}

PlacementLayout::~PlacementLayout()
{
    // QLayout leaves its items to the subclass. Deleting a widget's item does not delete the
    // widget, which belongs to the container.
    while (!m_items.isEmpty())
        delete m_items.takeLast();
}

void PlacementLayout::addPlaced(QWidget* child, const Place& place)
{
    if (child->parentWidget() != parentWidget())
        child->setParent(parentWidget());
    child->setObjectName(QString::fromLatin1(place.name));
    // Must come before addWidget, which calls addItem: both lists then grow by one at the same
    // index.
    m_places.append(place);
    addWidget(child);
    child->setGeometry(place.base);
}

void PlacementLayout::addTable(std::span<const Place> table)
{
    for (const Place& p : table) {
        const QString name = QString::fromLatin1(p.name);
        // Direct children only, so a nested container can use the same names for its own controls.
        const QList<QWidget*> found = parentWidget()->findChildren<QWidget*>(name, Qt::FindDirectChildrenOnly);
        if (found.size() == 1) {
            addPlaced(found.front(), p);
            continue;
        }
        const QString fault = found.isEmpty() ? name + QStringLiteral(": no control")
                                              : name + QStringLiteral(": %1 controls").arg(found.size());
        m_faults.append(fault);
        Q_ASSERT_X(false, "PlacementLayout::addTable", qPrintable(fault));
    }
    // Entries left out above are checked here too, so one entry can record two faults.
    for (const Place& p : table) {
        if (!p.label)
            continue;
        const QString label = QString::fromLatin1(p.label);
        if (!parentWidget()->findChild<QWidget*>(label, Qt::FindDirectChildrenOnly)) {
            const QString fault = QString::fromLatin1(p.name) + QStringLiteral(": no label ") + label;
            m_faults.append(fault);
            Q_ASSERT_X(false, "PlacementLayout::addTable", qPrintable(fault));
        }
    }
    applyLabels();
}

void PlacementLayout::applyLabels() const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Place& p = m_places[i];
        QWidget* control = m_items[i]->widget();
        if (!p.label || !control)
            continue;
        QWidget* caption = parentWidget()->findChild<QWidget*>(QString::fromLatin1(p.label),
                                                                Qt::FindDirectChildrenOnly);
        QString text;
        if (auto* l = qobject_cast<QLabel*>(caption)) {
            l->setBuddy(control);
            text = l->text();
        } else if (auto* b = qobject_cast<QAbstractButton*>(caption)) {
            text = b->text();
        } else {
            continue;
        }
        // Read without the mnemonic marker; a doubled marker is a literal ampersand.
        text.replace(QLatin1String("&&"), QString(QChar(1)));
        // The order matters: "Cut && &Paste" first has its pair hidden as character 1, then loses
        // the single marker, then gets the hidden one back, giving "Cut & Paste".
        text.remove(QLatin1Char('&'));
        text.replace(QChar(1), QLatin1Char('&'));
        control->setAccessibleName(text.simplified());
    }
}

void PlacementLayout::fitCaptions()
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (QWidget* w = m_items[i]->widget())
            fitCaption(w, m_places[i].base.size());
    // Runs after the whole loop because a caption may stand later in the table than the input it
    // names.
    applyLabels();
}

const Place* PlacementLayout::placeOf(const QWidget* control)
{
    QWidget* container = control ? control->parentWidget() : nullptr;
    // The class has no Q_OBJECT macro, so qobject_cast could not tell it from other layouts.
    auto* layout = container ? dynamic_cast<PlacementLayout*>(container->layout()) : nullptr;
    if (!layout)
        return nullptr;
    for (qsizetype i = 0; i < layout->m_items.size(); ++i)
        if (layout->m_items[i]->widget() == control)
            return &layout->m_places[i];
    return nullptr;
}

bool PlacementLayout::fitCaptionOf(QWidget* control)
{
    const Place* place = placeOf(control);
    if (!place)
        return false;
    fitCaption(control, place->base.size());
    if (auto* layout = dynamic_cast<PlacementLayout*>(control->parentWidget()->layout()))
        layout->applyLabels();
    return true;
}

QWidget* PlacementLayout::widgetAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index]->widget() : nullptr;
}

QList<QWidget*> PlacementLayout::focusChain() const
{
    QList<QWidget*> chain;
    for (QLayoutItem* item : m_items) {
        QWidget* w = item->widget();
        if (!w)
            continue;
        // A nested container is replaced by its children even if it accepts focus itself.
        if (auto* inner = dynamic_cast<PlacementLayout*>(w->layout()))
            chain += inner->focusChain();
        else if (w->focusPolicy() != Qt::NoFocus)
            chain.append(w);
    }
    return chain;
}

void PlacementLayout::applyTabOrder() const
{
    const QList<QWidget*> chain = focusChain();
    // Links neighbours pairwise: a, b, c gives a to b, then b to c. A chain of none or one links
    // nothing.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void PlacementLayout::placeNow()
{
    // Through activate(), so that later resizes of a hidden container re-place it as well.
    invalidate();
    // activate() does nothing on a layout already marked as activated, hence the invalidate()
    // before it.
    activate();
}

void PlacementLayout::addItem(QLayoutItem* item)
{
    // Items only come through addPlaced, which records their table entry first.
    m_items.append(item);
}

QLayoutItem* PlacementLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* PlacementLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // Both lists drop the same index, or every later item would take its neighbour's rectangle.
    // The caller then owns the returned item.
    m_places.removeAt(index);
    return m_items.takeAt(index);
}

int PlacementLayout::count() const
{
    return int(m_items.size());
}

QSize PlacementLayout::sizeHint() const
{
    return m_base;
}

QSize PlacementLayout::minimumSize() const
{
    // Lets the container shrink below the base size; placeAxis then works with a negative extra.
    return {0, 0};
}

void PlacementLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const Qt::LayoutDirection dir = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    for (int i = 0; i < m_items.size(); ++i) {
        const QRect r = placedRect(m_places[i], m_base, rect.size()).translated(rect.topLeft());
        // Mirrors inside rect: in a container 200 wide starting at 0, x 10 and width 50 become x
        // 140 when right-to-left.
        const QRect placed = QStyle::visualRect(dir, rect, r);
        // Straight onto the widget: a QWidgetItem would shrink it to its size hint where its size
        // policy does not grow, and the table's rectangles are meant exactly.
        if (QWidget* w = m_items[i]->widget())
            w->setGeometry(placed);
        else
            m_items[i]->setGeometry(placed);
    }
}

} // namespace sw::controls
