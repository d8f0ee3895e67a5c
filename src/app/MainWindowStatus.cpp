// The window's wiring of what tells the user what happened: the line under the grid, the rows'
// context menu, and the sleep inhibitor a run holds. The logic lives in StatusLine, RowMenu and
// the conversion run; this only connects them to the window's controls.
#include "app/Frame.h"
#include "app/MainWindow.h"
#include "app/RowMenu.h"
#include "app/StatusLine.h"
#include "convert/ConversionRun.h"
#include "filelist/FileGrid.h"
#include "playback/Player.h"

#include <QPushButton>

namespace sw::app {

void MainWindow::wireStatus()
{
    m_run->setSleepInhibitor(m_seams.sleepInhibitor);

    StatusLine::Parts parts;
    parts.frame = m_ui.frame;
    parts.window = this;
    parts.grid = m_ui.grid;
    parts.run = m_run;
    parts.player = m_player;
    parts.notifier = m_seams.notifier;
    parts.openUrl = m_seams.openUrl;
    parts.clock = m_seams.clockMs;
    m_statusLine = new StatusLine(std::move(parts), this);
    // The preview's buttons change what the line says; their own handlers have run by now.
    for (QPushButton* button : {m_ui.play, m_ui.pause, m_ui.stop, m_ui.playPrev, m_ui.playNext})
        connect(button, &QPushButton::clicked, m_statusLine, &StatusLine::refresh);
    connect(m_ui.grid, &filelist::FileGrid::playRequested, m_statusLine, &StatusLine::refresh);

    m_rowMenu = new RowMenu(m_ui.grid, m_run, m_seams.openUrl, this);
}

} // namespace sw::app
