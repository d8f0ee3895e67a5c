// Adding through the real window on an X server with openbox: Add Folder on a folder with two
// WAVs and a readme.txt, then Add Audio File with one of those WAVs again. Each add ends with the
// "Some files are not supported or already exist..." box, which must be the only dialog up: the
// "Adding files" progress dialog is gone before it appears and never shows itself behind or over
// it once its delay has passed. A key press through xdotool closes the box, and the window
// answers the mouse again afterwards.
#include "WindowRig.h"

#include "app/AddProgress.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

using sw::app::MainWindow;

// Runs xdotool and waits at most 15 s: a tool that waits for the X server forever (a pointer
// move that never lands) fails the step instead of hanging the test.
bool x11(const QStringList& args)
{
    return testutil::run(QStringLiteral("xdotool"), args, nullptr, 15000) == 0;
}

// What the test is doing, on standard error, so a run stopped from outside still tells where.
void trace(const QString& what)
{
    std::fprintf(stderr, "[adding] %s\n", qPrintable(what));
    std::fflush(stderr);
}

// Clicks the middle of a widget with the X server's pointer.
bool clickThroughX(QWidget* widget)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return x11({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// Every visible top-level dialog of the program's but `except`.
QStringList otherVisibleDialogs(const QWidget* except)
{
    QStringList names;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != except && top->isVisible() && qobject_cast<QDialog*>(top))
            names << (top->objectName().isEmpty() ? QString::fromLatin1(top->metaObject()->className())
                                                  : top->objectName());
    }
    return names;
}

// Works the dialogs of one add from inside whatever modal loop is running: answers the file
// dialog with `chosen`, and for each message box notes what else is up when it appears and once
// the progress dialog's delay has passed, then presses Enter on it through the X server. A box
// still up after that (two dialogs waiting on each other) is closed by hand, so a failing run
// ends instead of hanging.
class DialogDriver : public QObject {
public:
    explicit DialogDriver(QString chosen) : m_chosen(std::move(chosen))
    {
        m_poll.setInterval(20);
        connect(&m_poll, &QTimer::timeout, this, &DialogDriver::tick);
        m_poll.start();
        m_delay.setSingleShot(true);
        m_delay.setTimerType(Qt::PreciseTimer);
        // Started once the box is up, so it runs out after the progress dialog's own delay
        // (started when the add began) has run out.
        m_delay.setInterval(sw::app::kAddProgressDelayMs + 100);
        connect(&m_delay, &QTimer::timeout, this, [this] { m_delayPassed = true; });
        m_alive.start();
    }

    QStringList boxTexts;
    QStringList besideAtFirst;   // other dialogs visible when the box appeared
    QStringList besideLater;     // ... and once the progress delay had passed
    int closedByKey = 0;
    int closedByHand = 0;
    bool fileDialogAnswered = false;
    QStringList leftOpen;        // dialogs still up when the watchdog gave up on the add

private:
    void tick()
    {
        // Every dialog of an add is run from inside the test's wait; one that never ends would
        // keep that wait from ever timing out. After this long, whatever is still up is named
        // and closed, so the test fails with what it saw instead of hanging.
        if (m_alive.elapsed() > kGiveUpMs) {
            if (leftOpen.isEmpty())
                leftOpen = otherVisibleDialogs(nullptr);
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(top); d && d->isVisible())
                    d->reject();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(modal); files && files->isVisible()) {
            // Answered again when it is still up a while later (its folder model was still
            // loading, say, and the first answer did not take).
            if (!fileDialogAnswered || m_sinceAnswer.elapsed() > 2000) {
                trace(QStringLiteral("file dialog up: choosing %1").arg(m_chosen));
                fileDialogAnswered = true;
                m_sinceAnswer.start();
                files->selectFile(m_chosen);
                QMetaObject::invokeMethod(files, "accept");
            }
            return;
        }
        QMessageBox* box = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(top); b && b->isVisible())
                box = b;
        if (!box) {
            m_box = nullptr;
            return;
        }
        if (box != m_box) {
            m_box = box;
            m_stage = Stage::Appeared;
            m_delayPassed = false;
            boxTexts << box->text();
            trace(QStringLiteral("box up: %1").arg(box->text().left(60)));
            besideAtFirst << otherVisibleDialogs(box);
            m_delay.start();
            return;
        }
        switch (m_stage) {
        case Stage::Appeared:
            if (!m_delayPassed)
                return;
            besideLater << otherVisibleDialogs(box);
            // The window manager gives the box the keyboard as a person's click would.
            x11({QStringLiteral("windowactivate"), QString::number(box->winId())});
            m_stage = Stage::Activating;
            m_ticks = 0;
            return;
        case Stage::Activating:
            if (box->isActiveWindow()) {
                m_keySent = x11({QStringLiteral("key"), QStringLiteral("Return")});
                m_stage = Stage::Pressed;
                m_delayPassed = false;
                m_delay.start();
                return;
            }
            // A box that never gets the keyboard is closed by hand below.
            if (++m_ticks < 500)
                return;
            break;
        case Stage::Pressed:
            if (!m_delayPassed)
                return;
            break;
        }
        // Enter was pressed a delay ago and the box is still up (or it never took the keyboard):
        // nothing answers any more.
        ++closedByHand;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(top); d && d->isVisible() && d != box)
                d->reject();
        box->done(QMessageBox::Ok);
        m_box = nullptr;
    }

public:
    // Called once the box has gone: it went by the key unless it had to be closed by hand.
    void boxGone()
    {
        if (m_keySent && closedByHand == 0)
            ++closedByKey;
        m_keySent = false;
    }

private:
    static constexpr qint64 kGiveUpMs = 45000;
    QString m_chosen;
    QElapsedTimer m_alive;
    QElapsedTimer m_sinceAnswer;
    QTimer m_poll;
    QTimer m_delay;
    QPointer<QMessageBox> m_box;
    bool m_keySent = false;
    enum class Stage { Appeared, Activating, Pressed };
    Stage m_stage = Stage::Appeared;
    int m_ticks = 0;
    bool m_delayPassed = false;
};

class Adding : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        album = rig.dir.filePath(QStringLiteral("album"));
        ASSERT_TRUE(QDir().mkpath(album));
        for (const char* name : {"01 intro.wav", "02 song.wav"})
            ASSERT_TRUE(testutil::makeAudio(album + QLatin1Char('/') + QString::fromLatin1(name),
                                            QStringLiteral("sine=frequency=440:duration=0.5")));
        QFile readme(album + QStringLiteral("/readme.txt"));
        ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
        readme.write("liner notes\n");
        readme.close();

        w = rig.makeWindow();
        ASSERT_TRUE(w);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 10000));
    }
    void TearDown() override
    {
        if (w)
            w->close();
    }

    // Clicks `button` through the X server; `driver` works the add's dialogs until its box is gone.
    void addThrough(const char* button, DialogDriver& driver)
    {
        auto* b = w->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr);
        trace(QStringLiteral("clicking %1").arg(QString::fromLatin1(button)));
        ASSERT_TRUE(clickThroughX(b));
        const bool ended = QTest::qWaitFor(
            [&] { return driver.boxTexts.size() == 1 && !QApplication::activeModalWidget(); }, 60000);
        trace(QStringLiteral("add through %1 ended: %2").arg(QString::fromLatin1(button)).arg(ended));
        ASSERT_EQ(driver.leftOpen, QStringList{});
        ASSERT_TRUE(ended);
        driver.boxGone();
        ASSERT_TRUE(driver.fileDialogAnswered);
    }

    QStringList listed() const
    {
        QStringList names;
        for (const auto& r : w->grid()->fileList()->rows())
            names << QFileInfo(r.filePath).fileName();
        return names;
    }

    apptest::WindowRig rig;
    QString album;
    std::unique_ptr<MainWindow> w;
};

TEST_F(Adding, RefusalBoxOfAnAddIsTheOnlyDialogAndOkClosesIt)
{
    {
        DialogDriver driver(album);
        addThrough("cmdAddFolder", driver);
        EXPECT_EQ(listed(), (QStringList{"01 intro.wav", "02 song.wav"}));
        ASSERT_EQ(driver.boxTexts.size(), 1);
        EXPECT_TRUE(driver.boxTexts[0].startsWith(QStringLiteral("Some files are not supported or already exist")));
        EXPECT_TRUE(driver.boxTexts[0].contains(QStringLiteral("readme.txt: not a supported type")));
        EXPECT_EQ(driver.besideAtFirst, QStringList{});
        EXPECT_EQ(driver.besideLater, QStringList{});
        EXPECT_EQ(driver.closedByHand, 0);
        EXPECT_EQ(driver.closedByKey, 1);
    }
    {
        DialogDriver driver(album + QStringLiteral("/02 song.wav"));
        addThrough("cmdAddFile", driver);
        EXPECT_EQ(listed(), (QStringList{"01 intro.wav", "02 song.wav"}));
        ASSERT_EQ(driver.boxTexts.size(), 1);
        EXPECT_TRUE(driver.boxTexts[0].contains(QStringLiteral("02 song.wav: already in the list")));
        EXPECT_EQ(driver.besideAtFirst, QStringList{});
        EXPECT_EQ(driver.besideLater, QStringList{});
        EXPECT_EQ(driver.closedByHand, 0);
        EXPECT_EQ(driver.closedByKey, 1);
    }
    // The window answers: a click on "Select/Unselect All" ticks every row.
    auto* selectAll = w->findChild<QCheckBox*>(QStringLiteral("chkSelectAll"));
    ASSERT_NE(selectAll, nullptr);
    ASSERT_TRUE(clickThroughX(selectAll));
    ASSERT_TRUE(QTest::qWaitFor([&] { return selectAll->isChecked(); }, 10000));
    for (const auto& r : w->grid()->fileList()->rows())
        EXPECT_NE(r.checkBox, 0) << r.filePath.toStdString();
    EXPECT_EQ(otherVisibleDialogs(nullptr), QStringList{});
    EXPECT_EQ(rig.boxes, QStringList{});
}

} // namespace
