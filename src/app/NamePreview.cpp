/*
 * Gathers bursts of list and selection signals into single planning passes. Those signals go to
 * schedule(), which restarts a timer; the timer, or the names box opening, runs refresh(). That
 * takes one snapshot of the panel's options, plans the rows previewRows() picks and hands the
 * lines, or the pattern's problem, back to the panel. Tags reach the planner through tagsOf(),
 * whose cache outlives the passes.
 */
#include "app/NamePreview.h"

#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "naming/OutputPlan.h"
#include "optionspanel/FormatPanel.h"
#include "tags/TagNotes.h"
#include "tags/TagReader.h"

#include <QItemSelectionModel>
#include <algorithm>

namespace sw::app {

namespace {

// Tags kept for rows no longer in the list are dropped past this many.
constexpr int kKeptTags = 256;

} // namespace

NamePreview::NamePreview(optionspanel::FormatPanel* panel, filelist::FileGrid* grid, QObject* parent)
    : QObject(parent), m_panel(panel), m_grid(grid)
{
    // Starting a running timer restarts it, so a burst of signals ends in one refresh, kDelayMs
    // after the last.
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &NamePreview::refresh);
    connect(panel, &optionspanel::FormatPanel::namesBoxOpened, this, &NamePreview::refresh);
    // Connected once, here: the grid needs its list and selection model set before this object is
    // built.
    if (filelist::FileList* list = grid->fileList()) {
        connect(list, &QAbstractItemModel::rowsInserted, this, &NamePreview::schedule);
        connect(list, &QAbstractItemModel::rowsRemoved, this, &NamePreview::schedule);
        connect(list, &QAbstractItemModel::modelReset, this, &NamePreview::schedule);
        connect(list, &QAbstractItemModel::layoutChanged, this, &NamePreview::schedule);
        // A row converted (or made to wait again) may have taken a name on disk.
        connect(list, &QAbstractItemModel::dataChanged, this, &NamePreview::schedule);
    }
    if (QItemSelectionModel* selection = grid->selectionModel())
        connect(selection, &QItemSelectionModel::selectionChanged, this, &NamePreview::schedule);
}

void NamePreview::schedule()
{
    // Changes are dropped while the box is closed; namesBoxOpened makes up for them with a full
    // refresh.
    if (m_panel && m_panel->namesBoxShown())
        m_timer.start();
}

QList<int> NamePreview::previewRows() const
{
    QList<int> rows;
    if (!m_grid || !m_grid->fileList())
        return rows;
    if (QItemSelectionModel* selection = m_grid->selectionModel()) {
        for (const QModelIndex& index : selection->selectedRows())
            rows << index.row();
        // Sorted before the cut, so the topmost selected rows stay: 9, 2, 7, 4, 1, 8 becomes 1, 2,
        // 4, 7, 8.
        std::sort(rows.begin(), rows.end());
        if (rows.size() > kRows)
            rows.resize(kRows);
    }
    const int count = m_grid->fileList()->rowCount();
    // Fills up from the top: with 3 and 6 selected among ten rows, the result is 3, 6, 0, 1, 2.
    for (int row = 0; row < count && rows.size() < kRows; ++row)
        if (!rows.contains(row))
            rows << row;
    return rows;
}

tags::TagRecord NamePreview::tagsOf(const QString& input)
{
    if (const auto it = m_tags.constFind(input); it != m_tags.constEnd())
        return *it;
    // Empties the whole cache, listed rows included; those are read again when next planned.
    if (m_tags.size() >= kKeptTags)
        m_tags.clear();
    tags::TagNotes notes;
    const tags::TagRecord record = tags::readTags(input, notes);
    m_tags.insert(input, record);
    return record;
}

void NamePreview::refresh()
{
    // A direct call also covers a pending tick, which would only repeat the work.
    m_timer.stop();
    if (!m_panel || !m_grid || !m_panel->namesBoxShown())
        return;
    const settings::OutputOptions options = m_panel->snapshot();
    naming::PlanEnvironment environment;
    environment.readTags = [this](const QString& input) { return tagsOf(input); };
    naming::OutputPlanner planner(options, environment);
    if (!planner.valid()) {
        m_panel->setNameProblem(planner.check().message());
        m_panel->setNamePreview({}, false);
        return;
    }
    m_panel->setNameProblem(QString());

    // Planned in the list's order, as a run plans them, so an earlier row keeps a shared name;
    // shown selected rows first.
    const QList<int> shownOrder = previewRows();
    // For shown order 6, 0, 1, 2, 3 the planner is asked for 0, 1, 2, 3, 6.
    QList<int> listOrder = shownOrder;
    std::sort(listOrder.begin(), listOrder.end());
    const filelist::FileList& list = *m_grid->fileList();
    // Keyed by row, so the lines can be put back in shown order afterwards.
    QHash<int, optionspanel::FormatPanel::NamePreviewLine> planned;
    for (int row : listOrder) {
        const filelist::FileList::Row& r = list.row(row);
        const naming::PlannedOutput out = planner.plan({r.filePath, r.treeRoot, std::nullopt});
        // A row without an output gets no entry, and the last loop passes over it.
        if (out.output.isEmpty())
            continue;
        optionspanel::FormatPanel::NamePreviewLine line;
        line.output = out.output;
        line.input = r.filePath;
        line.conflict = out.conflict;
        // With folder "/out/", "/out/A/x.mp3" is shown as "A/x.mp3"; an output outside the folder
        // keeps its full path.
        line.shown = out.output.startsWith(out.folder) ? out.output.mid(out.folder.size()) : out.output;
        planned.insert(row, line);
    }
    QList<optionspanel::FormatPanel::NamePreviewLine> lines;
    for (int row : shownOrder)
        if (const auto it = planned.constFind(row); it != planned.constEnd())
            lines << *it;
    m_panel->setNamePreview(lines);
}

} // namespace sw::app
