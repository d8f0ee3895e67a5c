// The FileList model driven without any view.
#include "filelist/FileList.h"
#include "lang/CaptionLookup.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sw::filelist;

namespace {
QStringList paths(const FileList& list)
{
    QStringList out;
    for (const auto& r : list.rows())
        out << r.filePath;
    return out;
}
} // namespace

TEST(FileList, AppendFillsAllSixFields)
{
    FileList list;
    ASSERT_TRUE(list.appendRow("/m/a.mp3", "03:07", "4.77 MB", "Waiting Conversion"));
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.columnCount(), 6);
    const FileList::Row& r = list.row(0);
    EXPECT_EQ(r.id, 0);
    EXPECT_EQ(r.checkBox, 0);
    EXPECT_EQ(list.data(list.index(0, FileList::ColID)).toInt(), 0);
    EXPECT_EQ(list.data(list.index(0, FileList::ColFilePath)).toString(), QString("/m/a.mp3"));
    EXPECT_EQ(list.data(list.index(0, FileList::ColStatus)).toString(), QString("Waiting Conversion"));
    EXPECT_EQ(list.data(list.index(0, FileList::ColDuration)).toString(), QString("03:07"));
    EXPECT_EQ(list.data(list.index(0, FileList::ColFileSize)).toString(), QString("4.77 MB"));
    EXPECT_EQ(list.data(list.index(0, FileList::ColCheckBox), Qt::CheckStateRole).toInt(),
              int(Qt::Unchecked));
}

TEST(FileList, OnlyAPathLongerThanTheSystemTakesIsRefused)
{
    FileList list;
    // The path field holds any path the system accepts: 4095 characters (PATH_MAX with its NUL).
    const QString longest = "/" + QString(4090, 'p') + ".mp3";
    ASSERT_EQ(longest.size(), 4095);
    EXPECT_TRUE(list.appendRow(longest, "00:01", "1 KB", "Waiting Conversion"));
    EXPECT_FALSE(list.appendRow(longest + "x", "00:01", "1 KB", "Waiting Conversion"));
    EXPECT_FALSE(list.appendRow(longest + "y", 1.0, 1024, FileList::RowState::Waiting));
    EXPECT_EQ(paths(list), QStringList{longest});

    // Writes to a row that is not there change nothing.
    EXPECT_FALSE(list.setStatus(7, "Complete"));
    EXPECT_FALSE(list.setState(-1, FileList::RowState::Complete));
    EXPECT_FALSE(list.setProgress(1, 50.0));
    EXPECT_FALSE(list.setStatusByPath("/nothere.mp3", "Complete"));
    EXPECT_FALSE(list.setOutputByPath("/nothere.mp3", "/out/x.wav"));
    EXPECT_FALSE(list.setReasonByPath("/nothere.mp3", "why"));
    EXPECT_FALSE(list.setNoteByPath("/nothere.mp3", "note"));
    EXPECT_TRUE(list.setStatusByPath(longest, "Complete"));
    EXPECT_EQ(list.row(0).state, FileList::RowState::Complete);
    EXPECT_EQ(list.data(list.index(0, FileList::ColStatus), Qt::ForegroundRole).value<QColor>(), kColorGreen);
    // A progress text that is no number is refused; the row stays as it was.
    EXPECT_FALSE(list.setProgress(0, QStringLiteral("half")));
    EXPECT_EQ(list.row(0).state, FileList::RowState::Complete);
}

// A row keeps numbers; the texts of its cells are made when they are shown.
TEST(FileList, RowsHoldNumbersAndTheirCellsShowThemAsText)
{
    struct Case {
        double seconds;
        qint64 bytes;
        const char* time;
        const char* size;
        bool timeRed;
    };
    const Case cases[] = {
        {187.4, 5001708, "03:07", "4.77 MB", false},
        {7500.0, 327680000, "125:00", "312.5 MB", false},
        {59.5, 1023, "01:00", "1023 Bytes", false},       // half to even: 59.5 s is a minute
        {60.5, 1536, "01:00", "1.5 KB", false},
        {FileList::kUnknownLength, FileList::kCdTrackSize, "Error", "CD Track", true},
        {FileList::kNoLength, FileList::kNoSize, "", "", false},
    };
    FileList list;
    list.setLocale(QLocale::c());
    for (const Case& c : cases)
        ASSERT_TRUE(list.appendRow(QString("/m/%1.mp3").arg(list.rowCount()), c.seconds, c.bytes));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.time);
        EXPECT_EQ(list.row(i).seconds, c.seconds);
        EXPECT_EQ(list.row(i).bytes, c.bytes);
        EXPECT_EQ(list.data(list.index(i, FileList::ColDuration)).toString(), QString(c.time));
        EXPECT_EQ(list.data(list.index(i, FileList::ColFileSize)).toString(), QString(c.size));
        EXPECT_EQ(list.data(list.index(i, FileList::ColDuration), Qt::ForegroundRole).value<QColor>(),
                  c.timeRed ? kColorRed : QColor());
        // The texts read back to the numbers they were made of, as far as they tell them.
        EXPECT_EQ(FileList::bytesOfText(c.size, QLocale::c()), c.bytes);
    }
    EXPECT_EQ(FileList::secondsOfText("03:07"), 187.0);
    EXPECT_EQ(FileList::secondsOfText("1:02:03"), 3723.0);
    EXPECT_EQ(FileList::secondsOfText(""), FileList::kNoLength);
    EXPECT_EQ(FileList::secondsOfText("Fehler"), FileList::kUnknownLength);
    EXPECT_EQ(FileList::bytesOfText("1,5 KB", QLocale(QLocale::German, QLocale::Germany)), 1536);
    EXPECT_EQ(FileList::bytesOfText("1.5 KB", QLocale(QLocale::German, QLocale::Germany)), 1536);
    EXPECT_EQ(FileList::bytesOfText("CD-Titel"), FileList::kCdTrackSize);
    EXPECT_EQ(FileList::bytesOfText(""), FileList::kNoSize);
    // Sizes follow the list's locale when shown.
    list.setLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(list.data(list.index(3, FileList::ColFileSize)).toString(), QString("1,5 KB"));
}

// A converting row keeps its percentage as a number: the cell's text is that number as a run
// reports it, the bar (and a screen reader) take the whole percentage from the progress role.
TEST(FileList, ProgressIsANumberShownAsTextBarAndSpokenPercentage)
{
    struct Case {
        double percent;
        const char* text;
        int whole;
    };
    const Case cases[] = {
        {double(53.89307f), "53.89307", 54}, {50.0, "50", 50},     {12.5, "12.5", 12},
        {13.5, "13.5", 14},                  {99.5, "99.5", 100}, {0.0, "0", 0},
        {250.0, "250", 100},                 {-3.0, "-3", 0},
    };
    FileList list;
    ASSERT_TRUE(list.appendRow("/m/a.mp3", 1.0, 1024, FileList::RowState::Cancelled));
    const QModelIndex status = list.index(0, FileList::ColStatus);
    EXPECT_FALSE(list.data(status, FileList::ProgressRole).isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(list.setProgress(0, c.percent));
        EXPECT_EQ(list.row(0).state, FileList::RowState::Converting);
        EXPECT_EQ(list.data(status).toString(), QString(c.text));
        EXPECT_EQ(FileList::percentText(c.percent), QString(c.text));
        EXPECT_EQ(list.data(status, FileList::ProgressRole).toInt(), c.whole);
        EXPECT_EQ(list.data(status, Qt::AccessibleTextRole).toString(), QString::number(c.whole) + "%");
        // No other cell carries a percentage.
        EXPECT_FALSE(list.data(list.index(0, FileList::ColFilePath), FileList::ProgressRole).isValid());
    }
    ASSERT_TRUE(list.setState(0, FileList::RowState::Complete));
    EXPECT_FALSE(list.data(status, FileList::ProgressRole).isValid());
    EXPECT_EQ(list.data(status, Qt::AccessibleTextRole).toString(), QString("Complete"));
    // Entering Converting starts at nothing done.
    ASSERT_TRUE(list.setState(0, FileList::RowState::Converting));
    EXPECT_EQ(list.data(status).toString(), QString("0"));
    EXPECT_EQ(list.data(status, FileList::ProgressRole).toInt(), 0);
}

// What happened to a row's last conversion: where its output went or why it failed, first in
// its status tooltip, then the note; "Convert again" forgets both.
TEST(FileList, OutputReasonAndNoteMakeTheTooltip)
{
    FileList list;
    ASSERT_TRUE(list.appendRow("/m/a.mp3", 1.0, 1024, FileList::RowState::Complete));
    ASSERT_TRUE(list.appendRow("/m/b.mp3", 1.0, 1024, FileList::RowState::Error));
    const auto tip = [&list](int row) { return list.data(list.index(row, FileList::ColStatus), Qt::ToolTipRole).toString(); };
    EXPECT_FALSE(list.data(list.index(0, FileList::ColStatus), Qt::ToolTipRole).isValid());
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(list.setOutputByPath("/m/a.mp3", "/out/a.wav"));
    ASSERT_TRUE(list.setNoteByPath("/m/a.mp3", "Not kept: cover"));
    ASSERT_TRUE(list.setReasonByPath("/m/b.mp3", "The disk is full"));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(tip(0), QString("/out/a.wav\nNot kept: cover"));
    EXPECT_EQ(tip(1), QString("The disk is full"));
    EXPECT_EQ(list.data(list.index(1, FileList::ColFilePath), Qt::AccessibleDescriptionRole).toString(),
              QString("The disk is full"));
    EXPECT_FALSE(list.data(list.index(1, FileList::ColDuration), Qt::AccessibleDescriptionRole).isValid());
    EXPECT_EQ(list.row(0).output, QString("/out/a.wav"));
    EXPECT_EQ(list.row(1).reason, QString("The disk is full"));
    // The same again tells nobody.
    ASSERT_TRUE(list.setReasonByPath("/m/b.mp3", "The disk is full"));
    EXPECT_EQ(changed.count(), 3);

    ASSERT_TRUE(list.resetToWaiting(0));
    EXPECT_EQ(list.row(0).state, FileList::RowState::Waiting);
    EXPECT_FALSE(list.data(list.index(0, FileList::ColStatus), Qt::ToolTipRole).isValid());
    ASSERT_TRUE(list.clearOutcomeByPath("/m/b.mp3"));
    EXPECT_FALSE(list.data(list.index(1, FileList::ColStatus), Qt::ToolTipRole).isValid());
    ASSERT_TRUE(list.setProgress(1, 10.0));
    EXPECT_FALSE(list.resetToWaiting(1));  // converting
}

TEST(FileList, ContainsIsExactAndCaseSensitive)
{
    FileList list;
    EXPECT_FALSE(list.contains("/Music/Song.MP3"));
    list.appendRow("/Music/Song.MP3", "00:01", "1 KB", "W");
    EXPECT_TRUE(list.contains("/Music/Song.MP3"));
    EXPECT_FALSE(list.contains("/music/song.mp3"));
    EXPECT_FALSE(list.contains("/Music/Song.MP3 "));
    EXPECT_EQ(list.findRow("/Music/Song.MP3"), 0);
    EXPECT_EQ(list.findRow("/music/song.mp3"), -1);
}

TEST(FileList, SelectAllAndRemoveKeepOrder)
{
    FileList list;
    for (const char* p : {"/a.mp3", "/b.mp3", "/c.mp3", "/d.mp3", "/e.mp3"})
        list.appendRow(p, "00:01", "1 KB", "W");

    // Nothing ticked: rebuilt with every row, in order.
    EXPECT_TRUE(list.removeChecked().isEmpty());
    EXPECT_EQ(paths(list), (QStringList{"/a.mp3", "/b.mp3", "/c.mp3", "/d.mp3", "/e.mp3"}));

    // A tick stored as -1 counts like 1; any value other than 0 is ticked.
    list.setChecked(1, 1);
    list.setChecked(3, -1);
    EXPECT_EQ(list.data(list.index(3, FileList::ColCheckBox), Qt::CheckStateRole).toInt(),
              int(Qt::Checked));
    EXPECT_EQ(list.removeChecked(), (QStringList{"/b.mp3", "/d.mp3"}));
    EXPECT_EQ(paths(list), (QStringList{"/a.mp3", "/c.mp3", "/e.mp3"}));

    list.setAllChecked(true);
    for (const auto& r : list.rows())
        EXPECT_EQ(r.checkBox, 1);
    list.setAllChecked(false);
    for (const auto& r : list.rows())
        EXPECT_EQ(r.checkBox, 0);
    list.setAllChecked(true);
    EXPECT_EQ(list.removeChecked().size(), 3);
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(list.removeChecked().isEmpty());
}

// Removing ticked rows keeps what the user selected among the rows that stay, and the current
// row, as a view sees them through its selection model.
TEST(FileList, RemoveCheckedKeepsTheSelectionOfTheRowsThatStay)
{
    FileList list;
    for (const char* p : {"/a.mp3", "/b.mp3", "/c.mp3", "/d.mp3", "/e.mp3", "/f.mp3", "/g.mp3"})
        list.appendRow(p, "00:01", "1 KB", "W");
    QItemSelectionModel selection(&list);
    for (int row : {0, 2, 3, 6})
        selection.select(list.index(row, FileList::ColFilePath),
                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.setCurrentIndex(list.index(6, FileList::ColFilePath), QItemSelectionModel::NoUpdate);
    // Ticked: one row alone, a run of two (one of them selected) and one at the end of a run.
    for (int row : {1, 3, 4, 5})
        list.setChecked(row, 1);
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);

    EXPECT_EQ(list.removeChecked(), (QStringList{"/b.mp3", "/d.mp3", "/e.mp3", "/f.mp3"}));

    EXPECT_EQ(paths(list), (QStringList{"/a.mp3", "/c.mp3", "/g.mp3"}));
    EXPECT_EQ(resets.count(), 0);
    QStringList selected;
    for (const QModelIndex& i : selection.selectedRows(FileList::ColFilePath))
        selected << i.data().toString();
    selected.sort();
    EXPECT_EQ(selected, (QStringList{"/a.mp3", "/c.mp3", "/g.mp3"}));
    EXPECT_EQ(selection.currentIndex().data().toString(), "/g.mp3");
}

TEST(FileList, CheckBoxColumnIsUserCheckableAndTextIsNotEditable)
{
    FileList list;
    // "W" names no state (an error); a time that could not be told shows in red.
    list.appendRow("/a.mp3", "Error", "1 KB", "W");
    const QModelIndex box = list.index(0, FileList::ColCheckBox);
    EXPECT_TRUE(list.flags(box) & Qt::ItemIsUserCheckable);
    for (int c = FileList::ColFilePath; c < FileList::ColumnCount; ++c)
        EXPECT_FALSE(list.flags(list.index(0, c)) & Qt::ItemIsEditable) << c;

    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(list.setData(box, int(Qt::Checked), Qt::CheckStateRole));
    EXPECT_EQ(list.row(0).checkBox, 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(list.setData(box, int(Qt::Unchecked), Qt::CheckStateRole));
    EXPECT_EQ(list.row(0).checkBox, 0);
    EXPECT_FALSE(list.setData(list.index(0, FileList::ColFilePath), "/x.mp3", Qt::EditRole));
    EXPECT_EQ(list.row(0).filePath, QString("/a.mp3"));

    // Cell colours follow the row's data; the path cell keeps the default.
    EXPECT_EQ(list.data(list.index(0, FileList::ColStatus), Qt::ForegroundRole).value<QColor>(), kColorRed);
    EXPECT_EQ(list.data(list.index(0, FileList::ColDuration), Qt::ForegroundRole).value<QColor>(), kColorRed);
    EXPECT_FALSE(list.data(list.index(0, FileList::ColFilePath), Qt::ForegroundRole).isValid());
    EXPECT_EQ(list.data(list.index(0, FileList::ColStatus), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignCenter));
}

TEST(FileList, HeaderTexts)
{
    FileList list;
    list.setHeaderTexts({"", " ", "Pfad", "Status", "Dauer", "Größe"});
    EXPECT_EQ(list.headerData(1, Qt::Horizontal).toString(), QString(" "));
    EXPECT_EQ(list.headerData(5, Qt::Horizontal).toString(), QString("Größe"));
}

namespace {

// A language folder holding one language whose status texts all differ from English.
class StateTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile ini(dir.filePath("Deutsch.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Sonwright]\n20007=Wartet auf Konvertierung\n20008=Abgebrochen\n20013=Fehler\n"
                  "20014=Fertig\n20015=Codec nicht unterstützt\n40700=Aktuell\n");
        oldDir = sw::lang::languageDir();
        oldFile = sw::lang::languageFile();
        sw::lang::setLanguageDir(dir.path());
        sw::lang::setLanguageFile("English.ini");  // not in the folder: the English defaults
    }
    void TearDown() override
    {
        sw::lang::setLanguageDir(oldDir);
        sw::lang::setLanguageFile(oldFile);
    }

    QTemporaryDir dir;
    QString oldDir;
    QString oldFile;
};

using State = FileList::RowState;

} // namespace

TEST_F(StateTexts, EachStateHasItsTextAndColourAndFollowsALanguageSwitch)
{
    struct Case {
        State state;
        const char* english;
        const char* german;
        QColor color;
    };
    const Case cases[] = {
        {State::Waiting, "Waiting Conversion", "Wartet auf Konvertierung", QColor()},
        {State::Cancelled, "Cancelled", "Abgebrochen", kColorRed},
        {State::Complete, "Complete", "Fertig", kColorGreen},
        {State::Error, "Error", "Fehler", kColorRed},
        {State::CodecNotSupported, "Codec Not Supported", "Codec nicht unterstützt", kColorRed},
        {State::UpToDate, "Up to date", "Aktuell", kColorUpToDate},
    };
    FileList list;
    for (const Case& c : cases) {
        const QString path = QString("/m/%1.mp3").arg(int(c.state));
        // An undecodable file is added with a time the engine could not tell ("Error").
        const QString time = c.state == State::CodecNotSupported ? "Error" : "00:01";
        ASSERT_TRUE(list.appendRow(path, time, "1 KB", State::Waiting));
        ASSERT_TRUE(list.setStateByPath(path, c.state));
    }
    // A converting row: its text is the percentage, drawn as a bar in the bar's own colours.
    ASSERT_TRUE(list.appendRow("/m/conv.mp3", "00:01", "1 KB", State::Cancelled));
    ASSERT_TRUE(list.setProgress(list.findRow("/m/conv.mp3"), "37.5"));
    // An undecodable row as adding makes it: its time is the "Error" text.
    ASSERT_TRUE(list.appendRow("/m/bad.mp3", FileList::kUnknownLength, 1024, State::CodecNotSupported));
    const auto shown = [&list](int row, int column) { return list.data(list.index(row, column)).toString(); };
    const auto colour = [&list](int row, int column) {
        return list.data(list.index(row, column), Qt::ForegroundRole).value<QColor>();
    };

    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(list.row(int(i)).statusText(), QString(cases[i].english)) << i;
        EXPECT_EQ(list.row(int(i)).state, cases[i].state) << i;
        EXPECT_EQ(colour(int(i), FileList::ColStatus), cases[i].color) << i;
    }
    const int conv = int(std::size(cases));
    EXPECT_EQ(list.row(conv).state, State::Converting);
    EXPECT_EQ(shown(conv, FileList::ColStatus), QString("37.5"));

    sw::lang::setLanguageFile("Deutsch.ini");
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    list.retranslateStatuses();
    EXPECT_GE(changed.count(), 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(shown(int(i), FileList::ColStatus), QString::fromUtf8(cases[i].german)) << i;
        EXPECT_EQ(list.row(int(i)).state, cases[i].state) << i;
        EXPECT_EQ(colour(int(i), FileList::ColStatus), cases[i].color) << i;
        EXPECT_EQ(shown(int(i), FileList::ColDuration),
                  QString(cases[i].state == State::CodecNotSupported ? "Fehler" : "00:01")) << i;
    }
    EXPECT_EQ(shown(conv, FileList::ColStatus), QString("37.5"));
    EXPECT_EQ(shown(conv + 1, FileList::ColDuration), QString("Fehler"));
    EXPECT_EQ(colour(conv + 1, FileList::ColDuration), kColorRed);
}

TEST_F(StateTexts, ATextNamesItsStateInTheLanguageCurrentWhenItIsWritten)
{
    struct Case {
        const char* text;
        State state;
    };
    const Case english[] = {
        {"Waiting Conversion", State::Waiting}, {"Cancelled", State::Cancelled},
        {"Complete", State::Complete},          {"Error", State::Error},
        {"Codec Not Supported", State::CodecNotSupported}, {"45.25", State::Converting},
        {"Up to date", State::UpToDate},
        {"waiting conversion", State::Error},   {"Fertig", State::Error},
    };
    for (const Case& c : english)
        EXPECT_EQ(FileList::stateOfText(c.text), c.state) << c.text;
    sw::lang::setLanguageFile("Deutsch.ini");
    EXPECT_EQ(FileList::stateOfText("Fertig"), State::Complete);
    EXPECT_EQ(FileList::stateOfText("Wartet auf Konvertierung"), State::Waiting);
    EXPECT_EQ(FileList::stateOfText("Complete"), State::Error);

    // A row keeps the state it was written with when the language changes afterwards.
    FileList list;
    ASSERT_TRUE(list.appendRow("/a.mp3", "00:01", "1 KB", "Abgebrochen"));
    sw::lang::setLanguageFile("English.ini");
    EXPECT_EQ(list.row(0).state, State::Cancelled);
    list.retranslateStatuses();
    EXPECT_EQ(list.row(0).statusText(), QString("Cancelled"));
}

// No text of a row is kept in a field of its own, so no translation is too long for one: rows
// are added, change state and show their texts whatever the language's lengths.
TEST_F(StateTexts, AVeryLongTranslationStillAddsRowsAndShowsThem)
{
    QFile ini(dir.filePath("Long.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    QByteArray text = "[Sonwright]\n";
    const auto wordy = [](const char* id) { return QString(id) + ":" + QString(400, QChar(0x00e9)); };
    for (const char* id : {"20007", "20008", "20013", "20014", "20015", "20016"})
        text += QByteArray(id) + "=" + wordy(id).toUtf8() + "\n";
    ini.write(text);
    ini.close();
    sw::lang::setLanguageFile("Long.ini");

    FileList list;
    const QString longest = "/" + QString(4090, 'p') + ".mp3";
    ASSERT_TRUE(list.appendRow("/a.mp3", "00:01", "1 KB", State::Waiting));
    ASSERT_TRUE(list.appendRow("/b.mp3", FileList::kUnknownLength, FileList::kCdTrackSize, State::CodecNotSupported));
    ASSERT_TRUE(list.appendRow(longest, 1.0, 1024, State::Complete));
    ASSERT_TRUE(list.appendRow("/c.mp3", "00:01", "1 KB", wordy("20008")));
    ASSERT_EQ(list.rowCount(), 4);
    const auto shown = [&list](int row, int column) { return list.data(list.index(row, column)).toString(); };
    EXPECT_EQ(shown(0, FileList::ColStatus), wordy("20007"));
    EXPECT_EQ(shown(1, FileList::ColStatus), wordy("20015"));
    EXPECT_EQ(shown(1, FileList::ColDuration), wordy("20013"));
    EXPECT_EQ(shown(1, FileList::ColFileSize), wordy("20016"));
    EXPECT_EQ(shown(2, FileList::ColStatus), wordy("20014"));
    EXPECT_EQ(list.row(3).state, State::Cancelled);
    EXPECT_EQ(shown(3, FileList::ColStatus), wordy("20008"));
    EXPECT_TRUE(list.setState(0, State::Error));
    EXPECT_EQ(shown(0, FileList::ColStatus), wordy("20013"));

    sw::lang::setLanguageFile("English.ini");
    list.retranslateStatuses();
    EXPECT_EQ(shown(0, FileList::ColStatus), QString("Error"));
    EXPECT_EQ(shown(1, FileList::ColFileSize), QString("CD Track"));
}
