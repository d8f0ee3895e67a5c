/*
 * Gives NamedComboBox an accessible interface of its own in place of Qt's. The first box
 * constructed installs a factory with QAccessible; when Qt needs an interface for an object, the
 * factory makes a NamedComboAccessible for these boxes and returns null for other objects, which
 * leaves them to the other factories. The interface stores no copy of the box's state and reads it
 * at each query.
 */
#include "controls/NamedComboBox.h"

#include "controls/Slider.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>

namespace sw::controls {

namespace {

class NamedComboAccessible : public QAccessibleWidget {
public:
    explicit NamedComboAccessible(NamedComboBox* c) : QAccessibleWidget(c, QAccessible::ComboBox)
    {
        addControllingSignal(QLatin1String("activated(int)"));
    }
    // The cast holds because the constructor accepts nothing but a NamedComboBox.
    NamedComboBox* combo() const { return static_cast<NamedComboBox*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            const QString own = combo()->accessibleName();
            // A name set on the box wins; the caption lookup is only the fallback.
            return own.isEmpty() ? Slider::captionOf(combo()) : own;
        }
        case QAccessible::Value:
            return combo()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = combo()->view() && combo()->view()->isVisible();
        // Derived from `expanded`, so exactly one of the two is reported.
        s.collapsed = !s.expanded;
        return s;
    }
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        // Both actions toggle: an open list is closed, a closed one opened. Other actions, such as
        // setting the focus, are left to the base class.
        if (action == showMenuAction() || action == pressAction()) {
            if (combo()->view() && combo()->view()->isVisible())
                combo()->hidePopup();
            else
                combo()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* namedComboFactory(const QString&, QObject* object)
{
    if (auto* c = qobject_cast<NamedComboBox*>(object))
        return new NamedComboAccessible(c);
    return nullptr;
}

} // namespace

NamedComboBox::NamedComboBox(QWidget* parent) : QComboBox(parent)
{
    // A static local is initialised once, so the factory is installed with the first box and not
    // again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(namedComboFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

} // namespace sw::controls
