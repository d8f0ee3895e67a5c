/*
 * Walks the name table and gives each widget below the root whose objectName matches an entry its
 * translated accessible name; duplicates all receive it.
 */
#include "app/AccessibleNames.h"

#include "lang/MessageTable.h"

#include <QWidget>

namespace sw::app {

void applyAccessibleNames(QWidget* root)
{
    const auto widgets = root->findChildren<QWidget*>();
    for (const AccessibleName& a : kAccessibleNames) {
        const QString name = QString::fromLatin1(a.name);
        const QString text = lang::caption(a.id);
        for (QWidget* w : widgets)
            if (w->objectName() == name)
                w->setAccessibleName(text);
    }
}

} // namespace sw::app
