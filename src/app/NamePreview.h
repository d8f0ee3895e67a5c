#pragma once
// The names box's preview: the output paths the next run would give a few rows of the list
// (selected rows first), planned by the same planner the run uses, conflicts marked, and the
// pattern's problem. It follows the options and the list a short while after they change, and
// only while the names box is open; a row's tags are read once and kept.
#include "tags/TagRecord.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace sw::filelist {
class FileGrid;
}
namespace sw::optionspanel {
class FormatPanel;
}

namespace sw::app {

class NamePreview : public QObject {
    Q_OBJECT
public:
    static constexpr int kRows = 5;
    // How long after the last change the preview is made again.
    static constexpr int kDelayMs = 150;

    NamePreview(optionspanel::FormatPanel* panel, filelist::FileGrid* grid, QObject* parent = nullptr);

    // Something the preview shows may have changed: it is made again soon.
    void schedule();
    // Made again now (when the names box is open).
    void refresh();
    // The rows the preview shows, in the order shown: selected rows first, then the others
    // from the top, at most kRows.
    QList<int> previewRows() const;

private:
    tags::TagRecord tagsOf(const QString& input);

    QPointer<optionspanel::FormatPanel> m_panel;
    QPointer<filelist::FileGrid> m_grid;
    QTimer m_timer;
    QHash<QString, tags::TagRecord> m_tags;
};

} // namespace sw::app
