// The frameless window's own chrome, on a real top-level window with a real frame: the resize
// cursors along the frame's edges, a press at an edge taken for resizing, a drag taken for
// moving only past the drag distance, and a double-click on the header maximising and bringing
// back; and the question whether the last session's list comes back, with its remembered
// answers in a real store.
#include "app/FramelessFrame.h"
#include "app/RestoreQuestion.h"
#include "lang/CaptionLookup.h"
#include "settings/Register.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>

namespace {

using sw::app::FramelessFrame;

constexpr int kHeader = 24;

// A window of 300 x 200 whose frame fills it.
struct ChromeRig {
    QWidget window;
    QWidget* frame = new QWidget(&window);
    FramelessFrame chrome{&window, frame, kHeader};
    ChromeRig()
    {
        window.resize(300, 200);
        frame->setGeometry(0, 0, 300, 200);
        frame->setMouseTracking(true);
        window.show();
    }
    bool send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(pos), QPointF(frame->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
        return chrome.handle(&event);
    }
    bool hover(QPoint pos) { return send(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); }
    std::optional<Qt::CursorShape> cursor() const
    {
        if (!frame->testAttribute(Qt::WA_SetCursor))
            return std::nullopt;
        return frame->cursor().shape();
    }
};

TEST(FramelessFrame, ShowsTheResizeCursorOfTheEdgeUnderTheMouse)
{
    ChromeRig rig;
    struct Case {
        QPoint pos;
        std::optional<Qt::CursorShape> cursor;
    };
    const int b = FramelessFrame::kResizeBorder;
    const Case cases[] = {
        {{0, 0}, Qt::SizeFDiagCursor},          {{299, 199}, Qt::SizeFDiagCursor},
        {{299, 0}, Qt::SizeBDiagCursor},        {{0, 199}, Qt::SizeBDiagCursor},
        {{0, 100}, Qt::SizeHorCursor},          {{299 - b + 1, 100}, Qt::SizeHorCursor},
        {{150, b - 1}, Qt::SizeVerCursor},      {{150, 199}, Qt::SizeVerCursor},
        {{b, 100}, std::nullopt},               {{150, b}, std::nullopt},
        {{299 - b, 100}, std::nullopt},         {{150, 100}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(rig.hover(c.pos));
        EXPECT_EQ(rig.cursor(), c.cursor) << c.pos.x() << "," << c.pos.y();
    }
    // A maximised window has no edges to resize from.
    rig.window.showMaximized();
    ASSERT_TRUE(rig.window.windowState() & Qt::WindowMaximized);
    rig.hover({0, 0});
    EXPECT_EQ(rig.cursor(), std::nullopt);
}

TEST(FramelessFrame, APressAtAnEdgeResizesAndADragPastTheDragDistanceMoves)
{
    ChromeRig rig;
    ASSERT_NE(rig.window.windowHandle(), nullptr);
    // The left button at an edge starts a resize; another button there does not.
    EXPECT_TRUE(rig.send(QEvent::MouseButtonPress, {0, 100}, Qt::LeftButton, Qt::LeftButton));
    EXPECT_FALSE(rig.send(QEvent::MouseButtonPress, {0, 100}, Qt::RightButton, Qt::RightButton));
    rig.send(QEvent::MouseButtonRelease, {0, 100}, Qt::RightButton, Qt::NoButton);

    // Inside: the press is left to the frame's controls; the drag moves the window only once it
    // has gone the drag distance, and only once.
    const QPoint from(150, 100);
    const int distance = QApplication::startDragDistance();
    EXPECT_FALSE(rig.send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton));
    EXPECT_FALSE(rig.send(QEvent::MouseMove, from + QPoint(distance - 1, 0), Qt::NoButton, Qt::LeftButton));
    EXPECT_TRUE(rig.send(QEvent::MouseMove, from + QPoint(distance, 0), Qt::NoButton, Qt::LeftButton));
    EXPECT_FALSE(rig.send(QEvent::MouseMove, from + QPoint(2 * distance, 0), Qt::NoButton, Qt::LeftButton));
    rig.send(QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);

    // After a release, moving with a button held (pressed elsewhere) starts nothing.
    EXPECT_FALSE(rig.send(QEvent::MouseMove, from + QPoint(3 * distance, 0), Qt::NoButton, Qt::LeftButton));
}

TEST(FramelessFrame, ADoubleClickOnTheHeaderMaximisesAndBringsBack)
{
    ChromeRig rig;
    // Below the header, or with another button: nothing.
    EXPECT_FALSE(rig.send(QEvent::MouseButtonDblClick, {150, kHeader}, Qt::LeftButton, Qt::LeftButton));
    EXPECT_FALSE(rig.send(QEvent::MouseButtonDblClick, {150, 5}, Qt::RightButton, Qt::RightButton));
    EXPECT_FALSE(rig.window.isMaximized());
    EXPECT_TRUE(rig.send(QEvent::MouseButtonDblClick, {150, kHeader - 1}, Qt::LeftButton, Qt::LeftButton));
    EXPECT_TRUE(rig.window.isMaximized());
    EXPECT_TRUE(rig.send(QEvent::MouseButtonDblClick, {150, 5}, Qt::LeftButton, Qt::LeftButton));
    EXPECT_FALSE(rig.window.isMaximized());
}

TEST(RestoreQuestion, AsksAfterACleanEndUnlessAnAnswerWasRemembered)
{
    struct Case {
        const char* name;
        bool cleanEnd;
        QString remembered;  // the store's answer before
        int answer;          // the button pressed; -1: none (Esc)
        bool asked;
        bool restores;
        QString stored;  // the store's answer after
    };
    const QString always = QStringLiteral("Always");
    const QString never = QStringLiteral("Never");
    const Case cases[] = {
        {"after a crash", false, {}, 1, false, true, {}},
        {"after a crash, Never remembered", false, never, 1, false, true, never},
        {"Always remembered", true, always, 1, false, true, always},
        {"Never remembered", true, never, 0, false, false, never},
        {"Restore", true, {}, 0, true, true, {}},
        {"Do Not Restore", true, {}, 1, true, false, {}},
        {"Always", true, {}, 2, true, true, always},
        {"Never", true, {}, 3, true, false, never},
        {"Esc", true, {}, -1, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // The question and its buttons in their English defaults.
        sw::lang::setLanguageDir(dir.filePath(QStringLiteral("NoLang")));
        sw::lang::setLanguageFile(QStringLiteral("English.ini"));
        sw::settings::CRegister store(dir.filePath(QStringLiteral("store.ini")));
        const auto section = QStringLiteral("FileList");
        const auto key = QStringLiteral("Restore");
        if (!c.remembered.isEmpty()) {
            ASSERT_TRUE(store.REGSaveSetting(sw::settings::RegRoot::CurrentUser, section, key, c.remembered));
        }
        QStringList asked;
        const auto ask = [&](const QString& text, const QStringList& buttons) {
            asked << text;
            EXPECT_EQ(buttons, (QStringList{"Restore", "Do Not Restore", "Always", "Never"}));
            return c.answer;
        };
        EXPECT_EQ(sw::app::RestoreQuestion(store, ask, nullptr).shouldRestore(c.cleanEnd), c.restores);
        EXPECT_EQ(asked.size(), c.asked ? 1 : 0);
        EXPECT_EQ(store.REGGetSetting(sw::settings::RegRoot::CurrentUser, section, key, QString()), c.stored);
    }
}

} // namespace
