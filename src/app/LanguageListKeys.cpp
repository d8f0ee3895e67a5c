#include "app/LanguageListKeys.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>

namespace sw::app {

namespace {

class BrowseKeys : public QObject {
public:
    explicit BrowseKeys(QComboBox* list) : QObject(list), m_list(list)
    {
        // Chosen from the open list, or set by the program: no longer browsing.
        connect(list, &QComboBox::activated, this, [this] { m_browsing = false; });
        connect(list, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_stepping)
                m_browsing = false;
        });
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            // Not when the focus goes to the list's own popup.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (m_browsing && reason != Qt::PopupFocusReason) {
                step(m_inUse);
                m_browsing = false;
            }
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
            return false;  // Alt+Down opens the list
        const int count = m_list->count();
        const int at = m_list->currentIndex();
        int to = at;
        switch (key->key()) {
        case Qt::Key_Up: to = at - 1; break;
        case Qt::Key_Down: to = at + 1; break;
        case Qt::Key_PageUp: to = at - 10; break;
        case Qt::Key_PageDown: to = at + 10; break;
        case Qt::Key_Home: to = 0; break;
        case Qt::Key_End: to = count - 1; break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!m_browsing)
                return false;
            m_browsing = false;
            emit m_list->activated(at);
            return true;
        default: {
            // A letter goes to the next language starting with it (QComboBox's own search
            // would choose it at once).
            const QString typed = key->text();
            if (typed.isEmpty() || !typed.at(0).isLetterOrNumber())
                return false;
            for (int k = 1; k <= count; ++k) {
                const int i = (at + k) % count;
                if (m_list->itemText(i).startsWith(typed, Qt::CaseInsensitive)) {
                    to = i;
                    break;
                }
            }
            break;
        }
        }
        if (count <= 0)
            return true;
        if (!m_browsing)
            m_inUse = at;
        step(qBound(0, to, count - 1));
        m_browsing = true;
        return true;
    }

private:
    void step(int index)
    {
        m_stepping = true;
        m_list->setCurrentIndex(index);
        m_stepping = false;
    }

    QComboBox* m_list;
    bool m_browsing = false;  // moved by the keys since the last choice
    bool m_stepping = false;
    int m_inUse = -1;         // the entry in use before browsing started
};

} // namespace

void browseWithoutChoosing(QComboBox* list)
{
    new BrowseKeys(list);
}

} // namespace sw::app
