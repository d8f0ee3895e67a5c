// A damaged input through the real window: the row ends "Complete" with a note that says what
// was lost, in its status tooltip and on the line under the grid while it is current; the end of
// the run counts it. "Damaged input is an error" on the formats panel makes the next such row fail
// with its output removed, and the box is stored with the other options.
#include "WindowRig.h"

#include "app/MainWindow.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QStyle>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTest>

namespace {

using sw::filelist::FileList;

class WindowDamaged : public ::testing::Test {
protected:
    // The first 100 KB of a one-minute MP3: its header still says one minute.
    QString cutMp3(const QString& name)
    {
        const QString whole = rig.dir.filePath(QStringLiteral("whole-") + name);
        EXPECT_TRUE(testutil::makeAudio(whole, QStringLiteral("sine=frequency=440:duration=60"),
                                        {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                                         QStringLiteral("128k")}));
        QFile in(whole);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        const QString path = rig.dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(in.read(100 * 1024));
        return path;
    }
    static void waitForRunEnd(sw::app::MainWindow& w)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isConverting(); }, 60000));
    }
    QLabel* line(sw::app::MainWindow& w) const { return w.findChild<QLabel*>(QStringLiteral("lblStatusLine")); }

    apptest::WindowRig rig;
};

TEST_F(WindowDamaged, NoteInTooltipAndLineAndStrictOption)
{
    const auto w = rig.makeWindow();
    ASSERT_TRUE(w);
    w->findChild<QRadioButton*>(QStringLiteral("optFileFormat(0)"))->click();
    w->findChild<QRadioButton*>(QStringLiteral("optOtherFolder"))->click();
    w->findChild<QLineEdit*>(QStringLiteral("txtOutPath"))->setText(rig.outDir());
    FileList& list = *w->grid()->fileList();
    const QString first = cutMp3(QStringLiteral("cut é.mp3"));
    ASSERT_TRUE(list.appendRow(first, QStringLiteral("01:00"), QStringLiteral("100 KB"), FileList::RowState::Waiting));

    w->findChild<QPushButton*>(QStringLiteral("cmdConvert"))->click();
    waitForRunEnd(*w);
    ASSERT_EQ(list.row(0).state, FileList::RowState::Complete);
    const QString note = QStringLiteral("Damaged input: 54 s shorter than its length");
    EXPECT_EQ(list.row(0).note, note);
    const QString tip = list.data(list.index(0, FileList::ColStatus), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.endsWith(QStringLiteral("\n") + note)) << tip.toStdString();
    EXPECT_TRUE(line(*w)->text().startsWith(QStringLiteral("1 converted, 0 failed, 0 cancelled, 1 with damaged input in ")))
        << line(*w)->text().toStdString();
    w->grid()->selectionModel()->setCurrentIndex(list.index(0, FileList::ColFilePath),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(line(*w)->text(), note);

    // The panel's box: the next damaged row fails and leaves no output.
    auto* strict = w->findChild<QCheckBox*>(QStringLiteral("chkDamagedInputError"));
    ASSERT_NE(strict, nullptr);
    EXPECT_FALSE(strict->isChecked());
    EXPECT_EQ(strict->text(), QStringLiteral("Damaged input is an error"));
    strict->setChecked(true);
    const QString second = cutMp3(QStringLiteral("second.mp3"));
    ASSERT_TRUE(list.appendRow(second, QStringLiteral("01:00"), QStringLiteral("100 KB"), FileList::RowState::Waiting));
    w->findChild<QPushButton*>(QStringLiteral("cmdConvert"))->click();
    waitForRunEnd(*w);
    ASSERT_EQ(list.row(1).state, FileList::RowState::Error);
    EXPECT_TRUE(list.row(1).detailText().startsWith(note)) << list.row(1).detailText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(w->conversionRun()->outputPathOf(second)));
    EXPECT_TRUE(QDir(rig.outDir()).entryList({QStringLiteral("second*")}, QDir::Files | QDir::Hidden).isEmpty());

    w->close();
    EXPECT_EQ(rig.storedSetting(QStringLiteral("chkDamagedInputError")), QStringLiteral("True"));
}

} // namespace

namespace {

// The box's caption fits beside its indicator in every language file the program ships.
TEST(WindowDamagedCaption, FitsInEveryLanguage)
{
    apptest::WindowRig rig;
    const auto w = rig.makeWindow();
    ASSERT_TRUE(w);
    auto* box = w->findChild<QCheckBox*>(QStringLiteral("chkDamagedInputError"));
    ASSERT_NE(box, nullptr);
    const int room = box->width() - box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box)
                     - box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    int files = 0;
    for (QDirIterator it(testutil::sourceDir() + QStringLiteral("/Lang"), {QStringLiteral("*.ini")}); it.hasNext();) {
        const QString file = it.next();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString caption;
        for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (l.startsWith(QStringLiteral("40425=")))
                caption = l.mid(6).trimmed();
        ASSERT_FALSE(caption.isEmpty()) << file.toStdString();
        EXPECT_LE(box->fontMetrics().horizontalAdvance(caption), room) << file.toStdString() << " " << caption.toStdString();
        ++files;
    }
    EXPECT_GE(files, 5);
}

} // namespace
