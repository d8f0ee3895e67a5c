/*
 * Makes a list of buttons act as one group for the keyboard: Tab stops at one of them, and the
 * arrow keys move through the rest in list order, wrapping at the ends. An OptionRing filters the
 * buttons' key presses and moves the Tab stop whenever one is toggled. It is a child of the first
 * button and is deleted with it; the buttons are held by QPointer, so one deleted earlier reads as
 * null and is skipped.
 */
#include "controls/OptionRing.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

namespace sw::controls {

namespace {

class OptionRing : public QObject {
public:
    OptionRing(const QList<QAbstractButton*>& options, QObject* parent) : QObject(parent)
    {
        for (QAbstractButton* b : options) {
            m_options.append(b);
            b->installEventFilter(this);
            connect(b, &QAbstractButton::toggled, this, &OptionRing::updateTabStop);
        }
        updateTabStop();
    }

    // One Tab stop for the list: the chosen option (the first while none is chosen); the
    // others are reached by the arrow keys or the mouse.
    void updateTabStop()
    {
        // If several options are checked, the last in the list becomes the stop.
        QAbstractButton* stop = nullptr;
        for (QAbstractButton* b : m_options)
            if (b && b->isChecked())
                stop = b;
        if (!stop && !m_options.isEmpty())
            stop = m_options.front();
        for (QAbstractButton* b : m_options)
            if (b)
                b->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift is not tested, so Shift with an arrow moves like the arrow alone.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        auto* from = static_cast<QAbstractButton*>(watched);
        const bool rtl = from->layoutDirection() == Qt::RightToLeft;
        int step = 0;
        switch (key->key()) {
        // Left and Right follow the layout direction, so in a right-to-left window Left goes to
        // the next option; Up and Down do not change.
        case Qt::Key_Right: step = rtl ? -1 : 1; break;
        case Qt::Key_Left: step = rtl ? 1 : -1; break;
        case Qt::Key_Down: step = 1; break;
        case Qt::Key_Up: step = -1; break;
        default: return false;
        }
        const qsizetype n = m_options.size();
        qsizetype at = -1;
        for (qsizetype i = 0; i < n; ++i)
            if (m_options[i] == from)
                at = i;
        if (at < 0)
            return false;
        // Adding n keeps the index from going negative: with n = 4, at = 0 and step = -1, the
        // first try is (-1 + 4) % 4 = 3. k stops short of n, so the starting option is not tried
        // again.
        for (qsizetype k = 1; k < n; ++k) {
            QAbstractButton* next = m_options[((at + step * k) % n + n) % n];
            if (!next || !next->isEnabled() || next->isHidden())
                continue;
            next->setFocus(Qt::TabFocusReason);
            // As in a single row: moving onto an option chooses it.
            if (next->isCheckable() && !next->isChecked())
                next->click();
            return true;
        }
        // With no other option to go to, the key is still consumed, so the button's own arrow
        // handling cannot move the focus elsewhere.
        return true;
    }

private:
    QList<QPointer<QAbstractButton>> m_options;
};

} // namespace

void chainOptionsInOrder(const QList<QAbstractButton*>& options)
{
    if (options.isEmpty())
        return;
    new OptionRing(options, options.front());
}

} // namespace sw::controls
