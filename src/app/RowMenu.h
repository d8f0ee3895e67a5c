#pragma once
// The grid's context menu: "Convert again", "Remove", "Open containing folder", "Open output
// folder", "Copy path". It acts on the selected rows when the click was on one of them, else on
// the clicked row alone.
#include <QList>
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <QUrl>
#include <functional>

class QMenu;

namespace sw::convert {
class ConversionRun;
}
namespace sw::filelist {
class FileGrid;
}

namespace sw::app {

class RowMenu : public QObject {
    Q_OBJECT
public:
    RowMenu(filelist::FileGrid* grid, convert::ConversionRun* run, std::function<void(const QUrl&)> openUrl,
            QObject* parent = nullptr);

    // Builds the menu for a click at `pos` (viewport coordinates) and pops it up ("rowMenu",
    // deleted when closed); null when the click was on no row.
    QMenu* popup(const QPoint& pos);
    // The rows a click at `pos` acts on, in list order.
    QList<int> rowsAt(const QPoint& pos) const;
    // "Convert again": the complete, failed and cancelled rows among `paths` are converted again
    // at once (nothing happens while a run is in progress).
    void convertAgain(const QStringList& paths);

private:
    filelist::FileGrid* m_grid;
    convert::ConversionRun* m_run;
    std::function<void(const QUrl&)> m_openUrl;
};

} // namespace sw::app
