// The window's size on a real X server with openbox: the grid takes every extra pixel, the
// controls below it keep their distance to the bottom edge and those at the right to the right
// edge (mirrored in Arabic), the status and path columns widen, the window cannot be made smaller
// than three grid rows allow, the panels slide from the bottom edge at every size, the edges and
// the header resize and maximise it, and its size, place and maximised state come back at the
// next start.
#include "WindowRig.h"

#include "app/Frame.h"
#include "app/PanelSlide.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "settings/WindowPlacement.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using sw::app::MainWindow;
using sw::filelist::FileList;

constexpr QSize kBase{728, 577};

// A rectangle of a container `width` wide as a right-to-left container shows it.
QRect mirrored(const QRect& r, int width, bool rtl)
{
    return rtl ? QRect(width - r.x() - r.width(), r.y(), r.width(), r.height()) : r;
}

class WindowSize : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The shipped languages, Arabic among them.
        sw::lang::setLanguageDir(qEnvironmentVariable("SW_SOURCE_DIR") + QStringLiteral("/Lang"));
    }
    void TearDown() override
    {
        if (w)
            w->close();
        EXPECT_EQ(rig.boxes, QStringList{});
    }

    void open(const char* language = "English")
    {
        w = rig.makeWindow();
        ASSERT_TRUE(w);
        w->ComboLang_Click(w->languageIndex(QString::fromLatin1(language)));
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get(), 10000));
    }

    bool resizeTo(QSize size)
    {
        w->resize(size);
        return QTest::qWaitFor([&] { return w->size() == size && w->mainFrame()->size() == size; }, 5000);
    }

    QRect at(const char* name) const
    {
        QWidget* x = w->findChild<QWidget*>(QString::fromLatin1(name));
        return x ? x->geometry() : QRect();
    }

    // Runs a command of the X server's tools (xdotool) and waits for it, at most 15 s.
    static bool x11(const QStringList& args)
    {
        return testutil::run(QStringLiteral("xdotool"), args, nullptr, 15000) == 0;
    }

    apptest::WindowRig rig;
    std::unique_ptr<MainWindow> w;
};

TEST_F(WindowSize, ResizeRulesAtThreeSizesInBothDirections)
{
    for (const char* language : {"English", "Arabic"}) {
        open(language);
        const bool rtl = QString::fromLatin1(language) == QLatin1String("Arabic");
        ASSERT_EQ(w->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        sw::filelist::FileGrid* grid = w->grid();
        const QString codec = FileList::statusText(FileList::RowState::CodecNotSupported);
        for (int i = 0; i < 4; ++i)
            grid->fileList()->appendRow(rig.dir.filePath(QStringLiteral("row %1.mp3").arg(i)), QStringLiteral("0:30"),
                                        QStringLiteral("1 MB"), codec);

        // The minimum fits a 1366 x 768 screen, and a 1920 x 1080 one at 200 % (960 x 540).
        const QSize minimum = w->minimumSize();
        EXPECT_EQ(minimum, w->minimumWindowSize());
        EXPECT_LE(minimum.width(), 960);
        EXPECT_LE(minimum.height(), 540);
        EXPECT_LT(minimum.height(), kBase.height());

        for (const QSize size : {minimum, kBase, QSize(1200, 860)}) {
            SCOPED_TRACE(testing::Message() << language << " " << size.width() << "x" << size.height());
            ASSERT_TRUE(resizeTo(size));
            const int W = size.width(), dx = W - kBase.width(), dy = size.height() - kBase.height();
            EXPECT_EQ(w->mainFrame()->geometry(), QRect(QPoint(0, 0), size));
            // The grid takes all the extra room; what sits below it keeps its distance to the
            // bottom edge, what sits at the right its distance to the right edge.
            EXPECT_EQ(at("Grid"), QRect(10, 118, 708 + dx, 174 + dy));
            EXPECT_EQ(at("cmdAddFile"), mirrored({36, 84, 130, 32}, W, rtl));
            EXPECT_EQ(at("chkIncludeSubfolders"), mirrored({460 + dx, 58, 258, 20}, W, rtl));
            EXPECT_EQ(at("cmdPlayNext"), mirrored({638 + dx, 320 + dy, 80, 26}, W, rtl));
            EXPECT_EQ(at("chkSelectAll"), mirrored({12, 322 + dy, 170, 22}, W, rtl));
            EXPECT_EQ(at("folderBox"), mirrored({36, 386 + dy, 682 + dx, 96}, W, rtl));
            EXPECT_EQ(at("cmdBrowse"), mirrored({458 + dx, 25, 106, 26}, 682 + dx, rtl));
            EXPECT_EQ(at("cmdNames"), mirrored({572 + dx, 25, 106, 26}, 682 + dx, rtl));
            EXPECT_EQ(at("cmdConvert"), mirrored({36, 520 + dy, 150, 34}, W, rtl));
            EXPECT_EQ(at("chkShutdown"), mirrored({360, 526 + dy, 340, 22}, W, rtl));
            EXPECT_EQ(at("cmdClose"), mirrored({699 + dx, 2, 21, 21}, W, rtl));
            EXPECT_EQ(at("ComboLang"), mirrored({472 + dx, 1, 150, 22}, W, rtl));

            // The status and path columns share the extra width; at the base size they are
            // exactly 2000 and 5200 twips, above it "Codec Not Supported" is never cut off.
            const int path = grid->columnWidth(FileList::ColFilePath);
            const int status = grid->columnWidth(FileList::ColStatus);
            EXPECT_EQ(path + status, 347 + 133 + dx);
            if (dx == 0) {
                EXPECT_EQ(path, 347);
                EXPECT_EQ(status, 133);
            } else if (dx > 0) {
                EXPECT_GE(status, 133 + dx / 3);
                EXPECT_GT(path, 347);
                EXPECT_LT(grid->fontMetrics().horizontalAdvance(codec), status);
            }
            // Three whole rows show at every size.
            EXPECT_LE(grid->rowViewportPosition(2) + grid->rowHeight(2), grid->viewport()->height());

            // The formats panel rises from the window's bottom edge to its resting top, centred on
            // the main frame, and falls back to the bottom edge.
            QSignalSpy moved(&w->slide(), &sw::app::PanelSlide::moved);
            w->findChild<QPushButton*>(QStringLiteral("cmdChangeFormat"))->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !w->slide().running(); }, 10000));
            ASSERT_GE(moved.size(), 2);
            EXPECT_EQ(moved.first().at(1).toInt(), size.height() * 15 - 300);
            EXPECT_EQ(moved.last().at(1).toInt(), sw::app::PanelSlide::kShownTop);
            EXPECT_EQ(w->formatsFrame()->geometry(), QRect(qRound((W - 529) / 2.0), 181, 529, 357));
            QSignalSpy closed(&w->slide(), &sw::app::PanelSlide::closed);
            w->findChild<QPushButton*>(QStringLiteral("cmdHide"))->click();
            ASSERT_TRUE(closed.wait(10000));
            EXPECT_EQ(w->formatsFrame()->y(), size.height());
            EXPECT_TRUE(w->mainFrame()->isEnabled());
        }

        // Smaller than the minimum is refused.
        w->resize(500, 300);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->size() == minimum; }, 5000));
        w->close();
        w.reset();
    }
}

TEST_F(WindowSize, MaximisedTheGridTakesTheWholeScreen)
{
    open();
    // A panel parked at the base size follows the window's new bottom edge.
    w->showMaximized();
    const QSize screen = w->screen()->availableGeometry().size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->isMaximized() && w->size() == screen; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->mainFrame()->size() == screen; }, 5000));
    const int dx = screen.width() - kBase.width(), dy = screen.height() - kBase.height();
    EXPECT_EQ(at("Grid"), QRect(10, 118, 708 + dx, 174 + dy));
    EXPECT_EQ(at("cmdConvertSelected"), QRect(194, 520 + dy, 150, 34));
    EXPECT_EQ(at("cmdClose"), QRect(699 + dx, 2, 21, 21));
    EXPECT_EQ(w->aboutFrame()->y(), screen.height());

    // The About panel rises from the bottom of the maximised window, centred.
    QSignalSpy moved(&w->slide(), &sw::app::PanelSlide::moved);
    w->findChild<QPushButton*>(QStringLiteral("cmdAbout"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->slide().running(); }, 10000));
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_EQ(moved.first().at(1).toInt(), screen.height() * 15 - 300);
    EXPECT_EQ(w->aboutFrame()->geometry(), QRect(qRound((screen.width() - 483) / 2.0), 181, 483, 246));
}

TEST_F(WindowSize, EdgesResizeAndTheHeaderMaximises)
{
    open();
    w->move(100, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->pos() == QPoint(100, 100); }, 5000));
    // Pressed two pixels inside the bottom-right corner and dragged 150 x 90 further, with the
    // pauses of a hand on the mouse; the window must see the press while the button is down.
    const QPoint corner = w->mapToGlobal(QPoint(kBase.width() - 2, kBase.height() - 2));
    QProcess drag;
    drag.start(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QString::number(corner.x()), QString::number(corner.y()),
                QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousedown"), QStringLiteral("1"),
                QStringLiteral("sleep"), QStringLiteral("0.5"), QStringLiteral("mousemove"),
                QString::number(corner.x() + 150), QString::number(corner.y() + 90), QStringLiteral("sleep"),
                QStringLiteral("0.5"), QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->size() == QSize(kBase.width() + 150, kBase.height() + 90); }, 10000))
        << w->width() << "x" << w->height();
    EXPECT_TRUE(QTest::qWaitFor([&] { return drag.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(w->pos(), QPoint(100, 100));
    EXPECT_EQ(at("Grid"), QRect(10, 118, 708 + 150, 174 + 90));

    // A double-click on the header maximises; another brings the window back.
    const auto doubleClickHeader = [this] {
        const QPoint header = w->mapToGlobal(QPoint(200, 10));
        return x11({QStringLiteral("mousemove"), QString::number(header.x()), QString::number(header.y()),
                    QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                    QStringLiteral("80"), QStringLiteral("1")});
    };
    ASSERT_TRUE(doubleClickHeader());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->isMaximized() && w->pos() == QPoint(0, 0); }, 5000));
    ASSERT_TRUE(doubleClickHeader());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isMaximized() && w->size() == QSize(878, 667); }, 5000));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(WindowSize, SizePlaceAndMaximisedStateComeBackAtTheNextStart)
{
    open();
    const QRect placed(150, 90, 900, 650);
    w->setGeometry(placed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->geometry() == placed; }, 5000));
    w->close();
    EXPECT_EQ(rig.storedSetting(QStringLiteral("WindowWidth")), QStringLiteral("900"));
    EXPECT_EQ(rig.storedSetting(QStringLiteral("WindowMaximized")), QStringLiteral("False"));

    open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->geometry() == placed; }, 5000)) << w->x() << "," << w->y();
    EXPECT_EQ(at("Grid"), QRect(10, 118, 708 + 172, 174 + 73));

    // Maximised: it opens maximised, and comes back to the same normal rectangle.
    w->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->isMaximized(); }, 5000));
    w->close();
    EXPECT_EQ(rig.storedSetting(QStringLiteral("WindowMaximized")), QStringLiteral("True"));
    open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->isMaximized(); }, 5000));
    w->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->geometry() == placed; }, 5000)) << w->x() << "," << w->y();
    w->close();

    // Remembered on a screen that is no longer there: it opens on this one, whole.
    sw::settings::SaveWindowPlacement(sw::settings::CRegister(rig.seams.storePath), {QRect(3000, 2500, 900, 650), false});
    open();
    const QRect screen = w->screen()->availableGeometry();
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(w->geometry()) && w->size() == QSize(900, 650); }, 5000))
        << w->x() << "," << w->y();
}

} // namespace
