#pragma once
// The main frame and its controls: made in Tab order under their object names (the caption
// pass, the tooltips and the tests find them by those), placed by the frame's table, and handed
// to the window as typed pointers.
#include <QRect>
#include <QSize>

class QCheckBox;
class QComboBox;
class QPushButton;
class QWidget;

namespace sw::filelist {
class FileGrid;
}

namespace sw::app {

class Frame;

// Height of the caption header of the window's frames.
inline constexpr int kHeaderHeight = 24;
// The main frame's design size in pixels (10920 x 8655 twips).
inline constexpr QSize kMainBase{728, 577};

struct MainControls {
    Frame* frame = nullptr;  // frMain
    // The title bar: About, Help, Minimize, Close.
    QPushButton* about = nullptr;
    QPushButton* help = nullptr;
    QPushButton* minimize = nullptr;
    QPushButton* close = nullptr;
    // Step 1: adding files, the grid, selecting, removing and the preview.
    QPushButton* addFile = nullptr;
    QPushButton* addFolder = nullptr;
    QPushButton* addVideoFile = nullptr;
    QPushButton* addCdTracks = nullptr;
    QCheckBox* includeSubfolders = nullptr;
    filelist::FileGrid* grid = nullptr;
    QCheckBox* selectAll = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* play = nullptr;
    QPushButton* pause = nullptr;
    QPushButton* stop = nullptr;
    QPushButton* playPrev = nullptr;
    QPushButton* playNext = nullptr;
    // Step 3: converting.
    QPushButton* convert = nullptr;
    QPushButton* convertSelected = nullptr;
    QCheckBox* shutdown = nullptr;
    // On the window itself, left of the title-bar buttons (ComboLang).
    QComboBox* languageList = nullptr;
};

// Makes the main frame with its controls and the language list as children of `window`, and
// places the window's own children (the list and the frame) by the window's table.
MainControls buildMainFrame(QWidget* window);

// Places the formats frame's and the main frame's controls by their tables from now on and gives
// the window its Tab order. The folder box, which the formats panel makes, must exist by then.
void describeFrames(QWidget* window, Frame* mainFrame, Frame* formatsFrame);

// The grid's rectangle at the main frame's base size.
QRect gridBase();

} // namespace sw::app
