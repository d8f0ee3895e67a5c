/*
 * Puts translated texts into a widget tree and then makes them fit. SetCaptions() indexes the
 * widgets by objectName, walks the caption table over that index and hands each match to
 * setControlCaption(), which picks the setter for the widget's kind. Fitting comes last because it
 * depends on the final texts.
 */
#include "app/CaptionPass.h"

#include "app/Frame.h"
#include "controls/PlacementLayout.h"
#include "lang/CaptionTable.h"
#include "lang/CaptionLookup.h"
#include "lang/MessageTable.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QWidget>

namespace sw::app {

bool setControlCaption(QWidget* control, const QString& text)
{
    if (auto* b = qobject_cast<QAbstractButton*>(control)) {
        b->setText(text);
        return true;
    }
    if (auto* l = qobject_cast<QLabel*>(control)) {
        l->setText(text);
        return true;
    }
    if (auto* f = qobject_cast<Frame*>(control)) {
        f->setCaption(text);
        return true;
    }
    if (auto* g = qobject_cast<QGroupBox*>(control)) {
        g->setTitle(text);
        return true;
    }
    // A spin box shows no caption; the text it is given is its tooltip.
    if (auto* s = qobject_cast<QAbstractSpinBox*>(control)) {
        s->setToolTip(text);
        return true;
    }
    return false;
}

void SetCaptions(QWidget* root)
{
    // One parse of the language file for the whole pass.
    const lang::CaptionPassScope pass;
    // A multi-hash, because several widgets may share a name and each gets the text. The root is
    // inserted separately since findChildren() returns only descendants.
    QMultiHash<QString, QWidget*> byName;
    byName.insert(root->objectName(), root);
    for (QWidget* w : root->findChildren<QWidget*>())
        if (!w->objectName().isEmpty())
            byName.insert(w->objectName(), w);

    for (const lang::CaptionBinding& b : lang::captionTable()) {
        const QString name = QString::fromUtf8(b.controlName);
        const auto targets = byName.values(name);
        if (targets.isEmpty())
            continue;
        const QString text = lang::caption(b.id);
        for (QWidget* w : targets)
            setControlCaption(w, text);
    }
    fitCaptions(root);
}

void fitCaptions(QWidget* root)
{
    QList<QWidget*> containers = root->findChildren<QWidget*>();
    containers.prepend(root);
    // The cast gives null for a container with no layout or another kind of layout, and such
    // containers are skipped.
    for (QWidget* container : containers)
        if (auto* layout = dynamic_cast<controls::PlacementLayout*>(container->layout()))
            layout->fitCaptions();
}

} // namespace sw::app
