// The window read as a screen reader reads it: over AT-SPI, from another process
// (tests/xvfb/atspi_tree.py), on a private X server and D-Bus session with the accessibility bus
// (tests/xvfb/run-with-atspi.sh). The quality slider is a named slider with a value, no input of
// the formats panel is unnamed, the title-bar buttons have word names, and opening the panel
// from the keyboard puts the focus in it, on the chosen format.
#include "WindowRig.h"

#include "app/AccessibleNames.h"
#include "app/PanelSlide.h"
#include "lang/MessageTable.h"

#include <QApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using sw::app::MainWindow;

struct Node {
    QString role, name, description;
    bool focused = false, showing = false, hasValue = false;
    double value = 0;
    int depth = 0;
};

// Runs the reader while this process keeps answering the bus; the nodes in tree order.
std::vector<Node> readTree(const QString& windowName)
{
    QProcess reader;
    reader.setProgram(QStringLiteral("/usr/bin/python3"));
    reader.setArguments({qEnvironmentVariable("SW_SOURCE_DIR") + QStringLiteral("/tests/xvfb/atspi_tree.py"), windowName});
    QSignalSpy done(&reader, &QProcess::finished);
    reader.start();
    EXPECT_TRUE(done.wait(120000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    std::vector<Node> nodes;
    for (const QByteArray& line : reader.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        Node n;
        n.role = o.value(QStringLiteral("role")).toString();
        n.name = o.value(QStringLiteral("name")).toString();
        n.description = o.value(QStringLiteral("description")).toString();
        n.focused = o.value(QStringLiteral("focused")).toBool();
        n.showing = o.value(QStringLiteral("showing")).toBool();
        n.hasValue = o.contains(QStringLiteral("value"));
        n.value = o.value(QStringLiteral("value")).toDouble();
        n.depth = o.value(QStringLiteral("depth")).toInt();
        nodes.push_back(n);
    }
    return nodes;
}

class AtSpiWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        w = rig.makeWindow();
        ASSERT_TRUE(w);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 10000));
    }
    void TearDown() override { w->close(); }

    apptest::WindowRig rig;
    std::unique_ptr<MainWindow> w;
};

} // namespace

TEST_F(AtSpiWindow, AScreenReaderFindsNamedInputsAndFollowsTheFocusIntoThePanel)
{
    // MP3 chosen (its two quality sliders show), then the panel opened from the keyboard, as a
    // screen-reader user opens it.
    w->findChild<QRadioButton*>(QStringLiteral("optFileFormat(2)"))->click();
    auto* change = w->findChild<QPushButton*>(QStringLiteral("cmdChangeFormat"));
    change->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->slide().running(); }, 10000));

    const std::vector<Node> nodes = readTree(QStringLiteral("Sonwright"));
    ASSERT_FALSE(nodes.empty());

    using sw::lang::caption;
    const QString quality = caption(10042).simplified();
    bool qualitySlider = false;
    QStringList unnamed;
    QStringList buttons;
    QString focused;
    for (const Node& n : nodes) {
        if (n.role == QLatin1String("slider") && n.name == quality && n.hasValue && n.showing)
            qualitySlider = true;
        const bool input = n.role == QLatin1String("slider") || n.role == QLatin1String("combo box")
                           || n.role == QLatin1String("spin button") || n.role == QLatin1String("text")
                           || n.role == QLatin1String("entry");
        if (input && n.showing && n.name.trimmed().isEmpty())
            unnamed << n.role;
        if (n.role == QLatin1String("push button"))
            buttons << n.name;
        if (n.focused)
            focused = n.role + QLatin1Char(' ') + n.name;
    }
    EXPECT_TRUE(qualitySlider) << "no slider named " << quality.toStdString() << " with a value";
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char(',')).toStdString();
    for (const int id : {10022, sw::app::kHelpName, sw::app::kMinimiseName, 10009})
        EXPECT_TRUE(buttons.contains(caption(id))) << caption(id).toStdString() << " in "
                                                    << buttons.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(focused, QStringLiteral("radio button MP3"));
}

// The end of a run reaches a screen reader in the window itself, not only through a desktop
// notification: a listener on the accessibility bus hears the line under the grid announce the
// summary, with the first failure as its description.
TEST_F(AtSpiWindow, AScreenReaderHearsTheEndOfARunAndItsFirstFailure)
{
    const QString good = rig.dir.filePath(QStringLiteral("good.wav"));
    ASSERT_TRUE(testutil::makeAudio(good, QStringLiteral("sine=frequency=440:duration=1:sample_rate=44100")));
    const QString bad = rig.dir.filePath(QStringLiteral("broken.wav"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }

    QProcess listener;
    listener.setProgram(QStringLiteral("/usr/bin/python3"));
    listener.setArguments({qEnvironmentVariable("SW_SOURCE_DIR") + QStringLiteral("/tests/xvfb/atspi_events.py")});
    listener.start();
    QByteArray listenerErrors;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        listenerErrors += listener.readAllStandardError();
        return listenerErrors.contains("ready") || listener.state() == QProcess::NotRunning;
    }, 30000));
    ASSERT_EQ(listener.state(), QProcess::Running) << listenerErrors.toStdString();

    w->findChild<QRadioButton*>(QStringLiteral("optFileFormat(0)"))->click();
    w->findChild<QLineEdit*>(QStringLiteral("txtOutPath"))->setText(rig.outDir());
    w->grid()->fileList()->appendRow(good, QStringLiteral("0:01"), QStringLiteral("172 KB"),
                                     QStringLiteral("Waiting Conversion"));
    w->grid()->fileList()->appendRow(bad, QStringLiteral("0:00"), QStringLiteral("4 KB"),
                                     QStringLiteral("Waiting Conversion"));
    w->findChild<QPushButton*>(QStringLiteral("cmdConvert"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->conversionRun()->isConverting(); }, 60000));
    QTest::qWait(1500);  // the bridge sends on the event loop; the listener reads asynchronously
    listener.closeWriteChannel();
    // This process keeps answering the bus meanwhile: the listener asks each source its role.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.state() == QProcess::NotRunning; }, 30000));

    // A notification that appears is what a screen reader speaks unasked; a status bar's own
    // changes it reads only when the line has the focus.
    bool heardEnd = false;
    QStringList heard;
    for (const QByteArray& line : listener.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        const QString event = o.value(QStringLiteral("event")).toString();
        const QString role = o.value(QStringLiteral("role")).toString();
        const QString name = o.value(QStringLiteral("name")).toString();
        const QString description = o.value(QStringLiteral("description")).toString();
        heard << event + QLatin1Char(' ') + role + QStringLiteral(": ") + name + QStringLiteral(" / ") + description;
        if (event == QLatin1String("Object:StateChanged:showing") && o.value(QStringLiteral("detail1")).toInt() == 1
            && role == QLatin1String("notification") && name.contains(QStringLiteral("1 converted, 1 failed"))
            && description.contains(QStringLiteral("broken.wav")))
            heardEnd = true;
    }
    EXPECT_TRUE(heardEnd) << heard.join(QLatin1Char('\n')).toStdString();
}
