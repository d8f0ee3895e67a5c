/*
 * Turns a right click on the grid into a menu for one or more rows. rowsAt finds the rows, popup
 * collects their file paths and connects each action to them, and convertAgain hands suitable
 * files back to the run. The actions carry paths instead of row numbers, because the list may
 * change while the menu is open; those that change the list or start a run look the rows up again
 * with findRow.
 */
#include "app/RowMenu.h"

#include "convert/ConversionRun.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "lang/MessageTable.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <algorithm>

namespace sw::app {

RowMenu::RowMenu(filelist::FileGrid* grid, convert::ConversionRun* run, std::function<void(const QUrl&)> openUrl,
                 QObject* parent)
    : QObject(parent), m_grid(grid), m_run(run), m_openUrl(std::move(openUrl))
{
    // With this policy the grid emits customContextMenuRequested instead of handling the event
    // itself.
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { popup(pos); });
}

QList<int> RowMenu::rowsAt(const QPoint& pos) const
{
    const QModelIndex clicked = m_grid->indexAt(pos);
    if (!clicked.isValid())
        return {};
    QItemSelectionModel* selection = m_grid->selectionModel();
    QList<int> rows;
    // True only when the whole row is selected, which is also the condition for selectedRows() to
    // list it.
    if (selection->isRowSelected(clicked.row(), {})) {
        for (const QModelIndex& i : selection->selectedRows())
            rows << i.row();
    } else {
        rows << clicked.row();
        // The menu then belongs to this row: it becomes the current one, as a click would make it.
        selection->setCurrentIndex(clicked, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The selection model promises no order: rows 5, 2, 3 become 2, 3, 5. popup relies on this
    // when it takes the first path as the topmost row's.
    std::sort(rows.begin(), rows.end());
    return rows;
}

namespace {

using State = filelist::FileList::RowState;

// Rows that ran to an end of any kind may be converted again (an up-to-date one too: with
// Overwrite, say, that makes its output anew).
bool canConvertAgain(State state)
{
    return state == State::Complete || state == State::Error || state == State::Cancelled ||
           state == State::UpToDate;
}

} // namespace

void RowMenu::convertAgain(const QStringList& paths)
{
    // Checked here as well as in popup, since a run may have started after the menu was built.
    if (m_run->isConverting())
        return;
    filelist::FileList& list = *m_grid->fileList();
    QStringList again;
    for (const QString& p : paths) {
        const int row = list.findRow(p);
        // A path that has left the list gives a negative row and is skipped. The state is read
        // afresh, as it may have changed since the menu opened.
        if (row < 0 || !canConvertAgain(list.row(row).state))
            continue;
        // A cancelled row is taken as it is, so the run knows its partial output is its own.
        if (list.row(row).state != State::Cancelled)
            list.resetToWaiting(row);
        again << p;
    }
    if (!again.isEmpty())
        m_run->startRows(again);
}

QMenu* RowMenu::popup(const QPoint& pos)
{
    const QList<int> rows = rowsAt(pos);
    if (rows.isEmpty())
        return nullptr;
    filelist::FileList& list = *m_grid->fileList();
    QStringList paths;
    bool anyAgain = false;
    for (int row : rows) {
        paths << list.row(row).filePath;
        const State state = list.row(row).state;
        // One suitable row is enough to enable the action: with one complete row among three,
        // convertAgain takes that one and passes over the others.
        anyAgain = anyAgain || canConvertAgain(state);
    }
    const bool converting = m_run->isConverting();
    // Only the topmost row decides which output folder is opened; an empty path disables the
    // action.
    const QString output = m_run->outputPathOf(paths.first());

    auto* menu = new QMenu(m_grid);
    menu->setObjectName(QStringLiteral("rowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [menu](const char* name, int id, bool enabled) {
        QAction* a = menu->addAction(lang::caption(id));
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(enabled);
        return a;
    };
    // A running run reads the rows' states as it reaches them; the list stays as it is meanwhile.
    QAction* again = add("actConvertAgain", 40270, anyAgain && !converting);
    QAction* remove = add("actRemove", 40271, !converting);
    menu->addSeparator();
    QAction* containing = add("actOpenContainingFolder", 40272, true);
    QAction* outputFolder = add("actOpenOutputFolder", 40273, !output.isEmpty());
    QAction* copy = add("actCopyPath", 40274, true);

    // menu->popup() returns before anything is chosen, so the handlers hold copies of the paths,
    // not references to these locals.
    connect(again, &QAction::triggered, this, [this, paths] { convertAgain(paths); });
    connect(remove, &QAction::triggered, this, [this, paths] {
        // All row numbers are looked up before anything is removed, because each removal shifts
        // the rows below it.
        QList<int> now;
        for (const QString& p : paths)
            if (const int row = m_grid->fileList()->findRow(p); row >= 0)
                now << row;
        m_grid->removeRowsAt(now);
    });
    connect(containing, &QAction::triggered, this, [this, path = paths.first()] {
        // absolutePath() drops the file name, so /music/a.wav opens /music.
        if (m_openUrl)
            m_openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    });
    connect(outputFolder, &QAction::triggered, this, [this, output] {
        if (m_openUrl && !output.isEmpty())
            m_openUrl(QUrl::fromLocalFile(QFileInfo(output).absolutePath()));
    });
    connect(copy, &QAction::triggered, this, [paths] {
        QStringList shown;
        for (const QString& p : paths)
            shown << QDir::toNativeSeparators(p);
        QGuiApplication::clipboard()->setText(shown.join(QLatin1Char('\n')));
    });
    // The click position is relative to the viewport, not to the grid with its headers and frame,
    // so it is mapped from there.
    menu->popup(m_grid->viewport()->mapToGlobal(pos));
    return menu;
}

} // namespace sw::app
