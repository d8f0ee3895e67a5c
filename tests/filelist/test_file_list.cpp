// The FileList model driven without any view.
#include "filelist/FileList.h"
#include "lang/Captions.h"

#include <QFile>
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

TEST(FileList, WritesBeyondAFieldWidthFailAndAddNothing)
{
    FileList list;
    const QString path250 = "/" + QString(245, 'p') + ".mp3";
    ASSERT_EQ(path250.size(), 250);
    EXPECT_TRUE(list.appendRow(path250, "00:01", "1 KB", "Waiting Conversion"));
    EXPECT_FALSE(list.appendRow(path250 + "x", "00:01", "1 KB", "Waiting Conversion"));
    EXPECT_FALSE(list.appendRow("/b.mp3", QString(31, 'd'), "1 KB", "Waiting Conversion"));
    EXPECT_FALSE(list.appendRow("/c.mp3", "00:01", QString(16, 's'), "Waiting Conversion"));
    EXPECT_FALSE(list.appendRow("/d.mp3", "00:01", "1 KB", QString(31, 't')));
    EXPECT_TRUE(list.appendRow("/e.mp3", QString(30, 'd'), QString(15, 's'), QString(30, 't')));
    EXPECT_EQ(paths(list), (QStringList{path250, "/e.mp3"}));

    // A status write that does not fit leaves the row as it was.
    EXPECT_FALSE(list.setStatus(0, QString(31, 'x')));
    EXPECT_EQ(list.row(0).status, QString("Waiting Conversion"));
    EXPECT_FALSE(list.setStatus(7, "Complete"));
    EXPECT_TRUE(list.setStatusByPath("/e.mp3", "Complete", kColorGreen));
    EXPECT_EQ(list.data(list.index(1, FileList::ColStatus), Qt::ForegroundRole).value<QColor>(),
              kColorGreen);
    EXPECT_FALSE(list.setStatusByPath("/nothere.mp3", "Complete"));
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

TEST(FileList, CheckBoxColumnIsUserCheckableAndTextIsNotEditable)
{
    FileList list;
    list.appendRow("/a.mp3", "00:01", "1 KB", "W", kColorRed, kColorRed);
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

    // Cell colours travel with the row; the path cell keeps the default.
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
                  "20014=Fertig\n20015=Codec nicht unterstützt\n");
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
    };
    FileList list;
    for (const Case& c : cases) {
        const QString path = QString("/m/%1.mp3").arg(int(c.state));
        // An undecodable file is added with the "Error" text as its time.
        const QString time = c.state == State::CodecNotSupported ? "Error" : "00:01";
        ASSERT_TRUE(list.appendRow(path, time, "1 KB", State::Waiting));
        ASSERT_TRUE(list.setStateByPath(path, c.state));
    }
    // A converting row: its text is the percentage, its colour the one it had before.
    ASSERT_TRUE(list.appendRow("/m/conv.mp3", "00:01", "1 KB", State::Cancelled));
    ASSERT_TRUE(list.setProgress(list.findRow("/m/conv.mp3"), "37.5"));
    // An undecodable row as adding makes it: its time is the "Error" text.
    ASSERT_TRUE(list.appendRow("/m/bad.mp3", "Error", "1 KB", State::CodecNotSupported, kColorRed));

    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(list.row(int(i)).status, QString(cases[i].english)) << i;
        EXPECT_EQ(list.row(int(i)).state, cases[i].state) << i;
        EXPECT_EQ(list.data(list.index(int(i), FileList::ColStatus), Qt::ForegroundRole).value<QColor>(),
                  cases[i].color) << i;
    }
    const int conv = int(std::size(cases));
    EXPECT_EQ(list.row(conv).state, State::Converting);
    EXPECT_EQ(list.row(conv).statusColor, kColorRed);

    sw::lang::setLanguageFile("Deutsch.ini");
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    list.retranslateStatuses();
    EXPECT_GE(changed.count(), 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(list.data(list.index(int(i), FileList::ColStatus)).toString(), QString::fromUtf8(cases[i].german)) << i;
        EXPECT_EQ(list.row(int(i)).state, cases[i].state) << i;
        EXPECT_EQ(list.data(list.index(int(i), FileList::ColStatus), Qt::ForegroundRole).value<QColor>(),
                  cases[i].color) << i;
        EXPECT_EQ(list.row(int(i)).duration,
                  QString(cases[i].state == State::CodecNotSupported ? "Fehler" : "00:01")) << i;
    }
    EXPECT_EQ(list.row(conv).status, QString("37.5"));
    EXPECT_EQ(list.row(conv).statusColor, kColorRed);
    EXPECT_EQ(list.row(conv + 1).duration, QString("Fehler"));
    EXPECT_EQ(list.data(list.index(conv + 1, FileList::ColDuration), Qt::ForegroundRole).value<QColor>(), kColorRed);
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
    ASSERT_TRUE(list.appendRow("/a.mp3", "00:01", "1 KB", "Abgebrochen", kColorRed));
    sw::lang::setLanguageFile("English.ini");
    EXPECT_EQ(list.row(0).state, State::Cancelled);
    list.retranslateStatuses();
    EXPECT_EQ(list.row(0).status, QString("Cancelled"));
}

TEST_F(StateTexts, ATranslationTooLongForTheFieldLeavesTheOldText)
{
    FileList list;
    ASSERT_TRUE(list.appendRow("/a.mp3", "00:01", "1 KB", State::Complete));
    QFile ini(dir.filePath("Long.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Sonwright]\n20014=" + QByteArray(31, 'x') + "\n");
    ini.close();
    sw::lang::setLanguageFile("Long.ini");
    list.retranslateStatuses();
    EXPECT_EQ(list.row(0).status, QString("Complete"));
    EXPECT_EQ(list.row(0).state, State::Complete);
    // A state write whose text does not fit fails and changes nothing.
    EXPECT_FALSE(list.setState(0, State::Complete));
    EXPECT_TRUE(list.setState(0, State::Waiting));
    EXPECT_EQ(list.row(0).status, QString("Waiting Conversion"));
}
