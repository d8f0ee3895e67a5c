// Close requests from the window manager during a conversion, on a real X server with openbox:
// Alt+F4 and a task bar's close (_NET_CLOSE_WINDOW) are refused with message 30004 as the X
// button is; the window stays and the file being written is finished whole.
#include "WindowRig.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using sw::app::MainWindow;

struct Box {
    QMessageBox::Icon icon;
    QString title;
    QString text;
    bool onScreen;
};

// openbox closes the focused window on Alt+F4.
bool pressAltF4()
{
    return testutil::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")}) == 0;
}

// What a task bar or pager sends to have the window manager close a window.
bool sendNetCloseWindow(const QWidget& w)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return false;
    xcb_connection_t* c = x11->connection();
    static const char kName[] = "_NET_CLOSE_WINDOW";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
    if (!atom)
        return false;
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = static_cast<xcb_window_t>(w.winId());
    ev.type = atom->atom;
    ev.data.data32[0] = XCB_CURRENT_TIME;
    ev.data.data32[1] = 2;  // source: a pager or task bar
    std::free(atom);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
    return true;
}

TEST(WindowManagerClose, IsRefusedDuringARunAndTheOutputIsFinishedWhole)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    apptest::WindowRig rig;
    std::vector<Box> boxes;
    rig.seams.messageBox = [&boxes](QMessageBox::Icon icon, const QString& title, const QString& text) {
        QMessageBox box(icon, title, text, QMessageBox::Ok);
        // Dismissed once it is on the screen, as the user would.
        QTimer::singleShot(0, &box, [&] {
            const bool onScreen = QTest::qWaitForWindowExposed(&box, 5000);
            boxes.push_back({icon, title, text, onScreen});
            box.button(QMessageBox::Ok)->click();
        });
        box.exec();
    };
    const QString input = rig.makeInput();
    ASSERT_FALSE(input.isEmpty());

    const auto w = rig.makeWindow();
    ASSERT_TRUE(w);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 10000));
    QSignalSpy finished(w->conversionRun(), &sw::convert::ConversionRun::finished);
    rig.startRun(*w, input);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.converter.held(); }, 10000));
    ASSERT_TRUE(w->isConverting());

    struct Route {
        const char* name;
        std::function<bool()> send;
    };
    const Route routes[] = {
        {"Alt+F4", pressAltF4},
        {"_NET_CLOSE_WINDOW", [&w] { return sendNetCloseWindow(*w); }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 5000));
        const size_t before = boxes.size();
        ASSERT_TRUE(route.send());
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.size() > before; }, 10000)) << "no message box";
        EXPECT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back().icon, QMessageBox::Warning);
        EXPECT_EQ(boxes.back().title, QStringLiteral("Sonwright"));
        EXPECT_EQ(boxes.back().text, QStringLiteral("Please Stop Conversion first."));
        EXPECT_TRUE(boxes.back().onScreen);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->isConverting());
        EXPECT_EQ(rig.steps.indexOf(QStringLiteral("SaveSettings")), -1);
    }

    rig.converter.release();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(60000));
    EXPECT_EQ(w->grid()->fileList()->row(0).statusText(), QStringLiteral("Complete"));
    // Whole: the output holds every sample of the input.
    const QByteArray in = testutil::decodeWithFfmpeg(input);
    const QByteArray out = testutil::decodeWithFfmpeg(w->conversionRun()->outputPathOf(input));
    EXPECT_EQ(in.size(), 30 * 44100 * 4);
    EXPECT_EQ(out.size(), in.size());
    EXPECT_TRUE(out == in);

    // Once the run is over, the window manager's close closes as before.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 5000));
    ASSERT_TRUE(pressAltF4());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 10000));
    EXPECT_GE(rig.steps.indexOf(QStringLiteral("SaveSettings")), 0);
}

} // namespace
