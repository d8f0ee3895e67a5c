// The grid over the FileList: layout, select-all, removal with the preview, double-click, drops.
#include "engine/EngineWrappers.h"
#include "filelist/FileAdder.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "FilelistTestSupport.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>

#include <algorithm>
#include <climits>
#include <ostream>
#include <vector>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace sw::filelist;

// Readable texts in failure messages.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {
QStringList paths(const FileList& list)
{
    QStringList out;
    for (const auto& r : list.rows())
        out << r.filePath;
    return out;
}
} // namespace

// Binds a grid to a list owned by the test. The tests change the list directly or through the grid
// and then read the other side, so both must refer to the same object; the setup checks this by
// comparing addresses.
class Grid : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(grid.SetupGrid(files));
        list = grid.fileList();
        ASSERT_EQ(list, &files);
        grid.resize(760, 300);
    }
    // Rows go straight into the list with ready-made texts. Nothing is probed, so the paths need
    // not exist.
    void fill(const QStringList& files)
    {
        for (const QString& f : files)
            ASSERT_TRUE(list->appendRow(f, "00:01", "1 KB", "Waiting Conversion"));
    }
    FileList files;  // outlives the grid, which only shows it
    // Declared after the list because members are destroyed in reverse order: the grid goes first
    // and never outlives what it shows.
    FileGrid grid;
    FileList* list = nullptr;
};

TEST_F(Grid, LayoutAfterSetup)
{
    EXPECT_EQ(grid.model(), list);
    EXPECT_TRUE(grid.isColumnHidden(FileList::ColID));
    // The visible columns add up to 33 + 347 + 133 + 80 + 80 = 673 pixels, which fits into the 760
    // set in SetUp.
    EXPECT_EQ(grid.columnWidth(1), 33);
    EXPECT_EQ(grid.columnWidth(2), 347);
    EXPECT_EQ(grid.columnWidth(3), 133);
    EXPECT_EQ(grid.columnWidth(4), 80);
    EXPECT_EQ(grid.columnWidth(5), 80);
    EXPECT_EQ(list->headerData(1, Qt::Horizontal).toString(), QString(" "));
    EXPECT_EQ(list->headerData(2, Qt::Horizontal).toString(), QString("File Path"));
    EXPECT_EQ(list->headerData(3, Qt::Horizontal).toString(), QString("Conversion Status"));
    EXPECT_EQ(list->headerData(4, Qt::Horizontal).toString(), QString("Time Length"));
    EXPECT_EQ(list->headerData(5, Qt::Horizontal).toString(), QString("File Size"));
    EXPECT_FALSE(grid.isSortingEnabled());
    EXPECT_FALSE(grid.horizontalHeader()->sectionsMovable());
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid.palette().color(QPalette::Base), kThemeBack);
}

TEST_F(Grid, SelectAllTicksAndClearsEveryRow)
{
    grid.selectAll(Qt::Checked);   // empty list: nothing happens
    fill({"/a.wav", "/b.wav", "/c.wav"});
    // One row is ticked beforehand, so an implementation that toggled the rows instead of setting
    // them would fail.
    list->setChecked(1, 1);
    grid.selectAll(Qt::Checked);
    for (const auto& r : list->rows())
        EXPECT_EQ(r.checkBox, 1);
    grid.selectAll(Qt::Unchecked);
    for (const auto& r : list->rows())
        EXPECT_EQ(r.checkBox, 0);
    list->setChecked(2, 1);
    grid.selectAll(Qt::PartiallyChecked);   // the greyed state clears too
    for (const auto& r : list->rows())
        EXPECT_EQ(r.checkBox, 0);
}

TEST_F(Grid, RemoveSelectedKeepsOrderAndStopsOnlyThePreviewedRow)
{
    fill({"/a.wav", "/b.wav", "/c.wav", "/d.wav"});
    int stops = 0;
    QString playing = "/c.wav";
    grid.setPreviewHooks([&] { return playing; }, [&] { ++stops; });
    QSignalSpy cleared(&grid, &FileGrid::selectAllCleared);

    // With nothing ticked no row goes and the preview plays on, yet the select-all box is still
    // told to clear. That is why four calls of removeSelected give four signals in the end.
    EXPECT_TRUE(grid.removeSelected().isEmpty());
    EXPECT_EQ(paths(*list), (QStringList{"/a.wav", "/b.wav", "/c.wav", "/d.wav"}));
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(stops, 0);

    list->setChecked(1, 1);
    EXPECT_EQ(grid.removeSelected(), QStringList{"/b.wav"});
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(paths(*list), (QStringList{"/a.wav", "/c.wav", "/d.wav"}));

    // Removing b.wav moved c.wav up to row 1, so the same index now ticks the file being
    // previewed. The stop hook must run for this removal only.
    list->setChecked(1, 1);
    EXPECT_EQ(grid.removeSelected(), QStringList{"/c.wav"});
    EXPECT_EQ(stops, 1);
    // The layout survives the rebuilt list.
    EXPECT_TRUE(grid.isColumnHidden(FileList::ColID));
    EXPECT_EQ(grid.columnWidth(2), 347);

    grid.selectAll(Qt::Checked);
    grid.removeSelected();
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_EQ(cleared.count(), 4);
}

TEST_F(Grid, UserTickGoesIntoTheList)
{
    fill({"/a.wav", "/b.wav"});
    // The tick arrives as a check state through the model, the way an item view delivers it.
    // Qt::Checked has the value 2, while the row stores 1.
    EXPECT_TRUE(grid.model()->setData(list->index(1, FileList::ColCheckBox), Qt::Checked,
                                      Qt::CheckStateRole));
    EXPECT_EQ(list->row(1).checkBox, 1);
    EXPECT_EQ(list->row(0).checkBox, 0);
}

TEST_F(Grid, DoubleClickAsksToPlay)
{
    fill({"/a.wav", "/b.wav"});
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy play(&grid, &FileGrid::playRequested);
    const QRect cell = grid.visualRect(list->index(1, FileList::ColFilePath));
    // A real double-click is a press, a release, then the double-click.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(play.count(), 1);
    EXPECT_EQ(play.at(0).at(0).toInt(), 1);
}

TEST_F(Grid, DroppedFilesGoThroughTheAddingRules)
{
    sw::engine::InitEngineForProbing();
    QTemporaryDir dir;
    ASSERT_TRUE(fltest::makeWav(dir.filePath("a.wav"), 1.0));
    ASSERT_TRUE(fltest::writeBytes(dir.filePath("b.txt"), "text"));
    fltest::CapturedMessages messages;
    // No dialogs are passed, since a drop already brings its paths along.
    FileAdder adder(*list, messages, nullptr, fltest::defaultsOnly);
    grid.setFileAdder(&adder);

    QMimeData mime;
    // Only a.wav may get through. The text file is refused by its name and the web address is not
    // a local file; neither causes a message.
    mime.setUrls({QUrl::fromLocalFile(dir.filePath("b.txt")), QUrl::fromLocalFile(dir.filePath("a.wav")),
                  QUrl("https://example.com/x.mp3")});
    const QPoint pos = grid.viewport()->rect().center();
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The events go to the viewport because an item view receives its drags there, not on the
    // outer widget.
    QApplication::sendEvent(grid.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &drop);
    EXPECT_EQ(paths(*list), QStringList{dir.filePath("a.wav")});
    EXPECT_EQ(list->row(0).durationText(), QString("00:01"));
    EXPECT_TRUE(messages.messages.empty());
}

// The list belongs to whoever made it: it lives on after its grid, and a grid whose list went
// first shows nothing and takes no keys or removals to it.
TEST(GridOwnership, TheGridShowsAListItDoesNotOwn)
{
    FileList kept;
    {
        FileGrid grid;
        ASSERT_TRUE(grid.SetupGrid(kept));
        ASSERT_TRUE(kept.appendRow("/music/a.wav", "00:01", "1 KB", FileList::RowState::Waiting));
        EXPECT_EQ(grid.model()->rowCount(), 1);
    }
    EXPECT_TRUE(kept.appendRow("/music/b.wav", "00:01", "1 KB", FileList::RowState::Waiting));
    EXPECT_EQ(kept.rowCount(), 2);

    auto* gone = new FileList;
    FileGrid grid;
    ASSERT_TRUE(grid.SetupGrid(*gone));
    ASSERT_TRUE(gone->appendRow("/music/c.wav", "00:01", "1 KB", FileList::RowState::Waiting));
    // Makes a row of the doomed list current, so that the grid holds an index into it when it is
    // deleted. The space key pressed at the end then has something stale to trip over; that step
    // checks nothing but survival.
    grid.setCurrentIndex(gone->index(0, FileList::ColFilePath));
    delete gone;
    EXPECT_EQ(grid.fileList(), nullptr);
    EXPECT_EQ(grid.model(), nullptr);
    EXPECT_TRUE(grid.removeSelected().isEmpty());
    EXPECT_TRUE(grid.removeRowsAt({0}).isEmpty());
    QTest::keyClick(&grid, Qt::Key_Space);
}

// Fills the grid with one row per status and a converting row, selects one, and saves a picture
// when SW_GRID_SCREENSHOT names a file (for looking at it by eye).
TEST_F(Grid, PictureOfEveryStatus)
{
    ASSERT_TRUE(list->appendRow("/music/Waiting song.mp3", "03:07", "4.77 MB", "Waiting Conversion"));
    // A number as status text stands for a conversion in progress, in percent.
    ASSERT_TRUE(list->appendRow("/music/converting.flac", "125:00", "312.5 MB", "45.25"));
    ASSERT_TRUE(list->appendRow("/music/done.wav", "00:04", "689.11 KB", "Complete"));
    ASSERT_TRUE(list->appendRow("/music/stopped.ogg", "01:00", "1.5 KB", "Cancelled"));
    ASSERT_TRUE(list->appendRow("/music/failed.wma", "00:59", "1023 Bytes", "Error"));
    ASSERT_TRUE(list->appendRow("/music/broken.mp3", "Error", "2.93 KB", "Codec Not Supported"));
    ASSERT_TRUE(list->appendRow("/music/selected-converting.mp3", "02:00", "1 MB", "12.34568"));
    ASSERT_TRUE(list->appendRow("/music/almost.wav", "00:10", "1 MB", "99.5"));
    list->setChecked(2, 1);
    grid.selectRow(6);
    grid.resize(700, 260);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QImage shot = grid.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString out = qEnvironmentVariable("SW_GRID_SCREENSHOT");
    if (!out.isEmpty()) {
        EXPECT_TRUE(shot.save(out));
    }

    // The converting row's status cell shows the bar colour on its left.
    const QRect cell = grid.visualRect(list->index(1, FileList::ColStatus));
    // visualRect answers in viewport coordinates, but the picture covers the whole widget with its
    // header and frame, so the point has to be mapped. Three pixels in lies well inside the bar:
    // 45.25 % of a 133-pixel column is about 60 pixels.
    const QPoint inGrab = grid.viewport()->mapTo(&grid, cell.topLeft() + QPoint(3, 2));
    // The picture is stored in device pixels. On a display with ratio 2, point (10, 20) is found
    // at pixel (20, 40).
    const qreal dpr = shot.devicePixelRatio();
    EXPECT_EQ(QColor(shot.pixel(int(inGrab.x() * dpr), int(inGrab.y() * dpr))), QColor(113, 135, 79));
}

namespace {

// Records the text the grid draws, each run with where it starts, in device coordinates.
class TextRecordingEngine : public QPaintEngine {
public:
    struct Run {
        QPointF at;
        QString text;
    };
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        // The painter reports only what has changed, so the transform is taken when its flag is
        // set and kept for the text that follows.
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // The position comes in the painter's current coordinates. Mapping it makes runs
        // comparable with each other and with cell rectangles.
        runs.push_back({m_transform.map(p), item.text()});
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<Run> runs;

private:
    QTransform m_transform;
};

class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(QSize size) : m_size(size) {}
    // Qt declares this function const, yet painting fills the engine's list of runs; hence the
    // engine member is mutable.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    std::vector<TextRecordingEngine::Run>& runs() { return m_engine.runs; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        // Millimetres at 96 dots per inch are pixels × 25.4 / 96, written in whole numbers: 960
        // pixels give 254 mm.
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        }
        return 0;
    }

private:
    QSize m_size;
    mutable TextRecordingEngine m_engine;
};

// The characters of a cell as they appear from left to right, without the invisible
// direction marks.
QString readLeftToRight(FileGrid& grid, const QModelIndex& index)
{
    // The device has the size of the viewport, so recorded positions and visualRect share one
    // coordinate system.
    TextRecorder device(grid.viewport()->size());
    grid.viewport()->render(&device);
    const QRect cell = grid.visualRect(index);
    std::vector<TextRecordingEngine::Run> inCell;
    // A run belongs to the cell in which its baseline starts. The second point, one pixel right
    // and two up, also catches text that starts exactly on the cell's edge.
    for (const auto& r : device.runs())
        if (cell.contains(r.at.toPoint() + QPoint(1, -2)) || cell.contains(r.at.toPoint()))
            inCell.push_back(r);
    // Painting order need not be reading order, so runs are sorted by their left position. The
    // sort is stable: runs starting at the same place stay in the order they were painted.
    std::stable_sort(inCell.begin(), inCell.end(),
                     [](const auto& a, const auto& b) { return a.at.x() < b.at.x(); });
    QString out;
    for (const auto& r : inCell)
        for (const QChar ch : r.text)
            if (ch.category() != QChar::Other_Format)
                out += ch;
    return out;
}

} // namespace

// Paths and sizes are left-to-right text wherever they appear: a right-to-left grid shows
// them in the same order, only aligned to its other side. What the list holds is untouched.
TEST_F(Grid, PathsAndSizesKeepTheirOrderRightToLeft)
{
    // Slashes, dots and brackets have no direction of their own. In plain right-to-left layout the
    // leading slash of the first path would move to its right end.
    const QStringList paths = {QStringLiteral("/tmp/My Music (live)/song.flac"),
                               QStringLiteral("/music/a.b/track 01.mp3"), QStringLiteral("/x/")};
    // Laid out as right-to-left text, "15.52 MB" would read "MB 15.52".
    const QStringList sizes = {QStringLiteral("15.52 MB"), QStringLiteral("1023 Bytes"),
                               QStringLiteral("689.11 KB")};
    for (int i = 0; i < paths.size(); ++i)
        ASSERT_TRUE(list->appendRow(paths[i], "00:03", sizes[i], "Waiting Conversion"));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        grid.setLayoutDirection(dir);
        for (int row = 0; row < paths.size(); ++row) {
            const QModelIndex path = list->index(row, FileList::ColFilePath);
            const QModelIndex size = list->index(row, FileList::ColFileSize);
            EXPECT_EQ(readLeftToRight(grid, path), paths[row]) << "direction " << int(dir);
            EXPECT_EQ(readLeftToRight(grid, size), sizes[row]) << "direction " << int(dir);
            // Whatever keeps the order on screen must stay out of the model's text: direction
            // marks in a stored path would make it name another file.
            EXPECT_EQ(path.data().toString(), paths[row]);
            EXPECT_EQ(size.data().toString(), sizes[row]);
        }
    }
}
