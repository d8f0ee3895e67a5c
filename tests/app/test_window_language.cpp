// Captions and languages on the real window: SetCaptions over the caption table, files lacking
// ids, empty values and over-long texts, switching languages from the list, Arabic's
// right-to-left layout, and the rows' statuses across a switch.
#include "WindowRig.h"
#include "app/Frame.h"
#include "app/MainWindow.h"
#include "common/AddingWait.h"
#include "common/TestUtil.h"
#include "controls/CaptionFit.h"
#include "convert/ConversionRun.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "lang/CaptionLookup.h"
#include "settings/LanguageChoice.h"
#include "settings/Register.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

// Readable geometry in failure messages.
void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace {

using sw::app::MainWindow;

class LanguageTest : public ::testing::Test, protected apptest::WindowRig {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // No language file yet: each test writes the ones it needs.
        langDir = writeLanguages({});
        ASSERT_FALSE(langDir.isEmpty());
        stubEngine();
    }

    void writeLanguage(const QString& name, const QStringList& lines, QColor flag = Qt::red)
    {
        QByteArray body;
        for (const QString& l : lines)
            body += l.toUtf8() + "\r\n";
        ASSERT_TRUE(apptest::WindowRig::writeLanguage(langDir, name, body, flag));
    }

    template <typename T = QWidget>
    T* c(MainWindow& w, const char* name)
    {
        T* x = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(x, nullptr) << name;
        return x;
    }
    // The caption a button was given; a caption too long for one line is shown broken in two.
    QString text(MainWindow& w, const char* name) { return sw::controls::givenCaption(c<QAbstractButton>(w, name)); }

    // English (the defaults) and German status texts; English is stored as the language.
    void writeStatusLanguages()
    {
        writeLanguage(QStringLiteral("English"), {});
        writeLanguage(QStringLiteral("Deutsch"),
                      {QStringLiteral("10010=Alle konvertieren"), QStringLiteral("20007=Wartet auf Konvertierung"),
                       QStringLiteral("20008=Abgebrochen"), QStringLiteral("20013=Fehler"),
                       QStringLiteral("20014=Fertig"), QStringLiteral("20015=Codec nicht unterstützt")});
        sw::settings::CRegister reg(seams.storePath);
        sw::settings::storeLanguageChoice(reg, QStringLiteral("English.ini"));
    }
    // Files dropped on the grid, as the desktop would drop them.
    static void drop(MainWindow& w, const QStringList& paths)
    {
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        QMimeData mime;
        mime.setUrls(urls);
        QWidget* viewport = w.grid()->viewport();
        const QPoint pos = viewport->rect().center();
        QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    static QStringList column(MainWindow& w, int col)
    {
        QStringList out;
        const QAbstractItemModel* m = w.grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, col)).toString();
        return out;
    }

    QString langDir;
};

TEST_F(LanguageTest, CaptionsComeFromTheLanguageFileWithDefaultsForWhatIsMissing)
{
    const QString longText(600, QLatin1Char('x'));
    writeLanguage(QStringLiteral("Deutsch"),
                  {QStringLiteral("10000=Drei Schritte"), QStringLiteral("10017=") + longText,
                   QStringLiteral("10021="), QStringLiteral("10035=Niedrig"), QStringLiteral("10004=Audiodatei hinzufügen..."),
                   QStringLiteral("100024=Sonwright DE"), QStringLiteral("10023=Ausgabeformate")});
    writeLanguage(QStringLiteral("English"), {QStringLiteral("10004=Add Audio File...")});
    sw::settings::CRegister reg(seams.storePath);
    sw::settings::storeLanguageChoice(reg, QStringLiteral("Deutsch.ini"));

    const auto w = makeWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(sw::lang::languageFile(), QStringLiteral("Deutsch.ini"));
    EXPECT_EQ(w->languageList()->currentText(), QStringLiteral("Deutsch"));
    EXPECT_EQ(w->languageList()->count(), 2);
    EXPECT_FALSE(w->languageList()->itemIcon(0).isNull());

    EXPECT_EQ(text(*w, "cmdAddFile"), QStringLiteral("Audiodatei hinzufügen..."));
    EXPECT_EQ(c<QAbstractButton>(*w, "cmdAddFile")->text(), QStringLiteral("Audiodatei\nhinzufügen..."));
    EXPECT_EQ(text(*w, "cmdStop"), QString());                  // present but empty
    EXPECT_EQ(text(*w, "cmdPlay"), QString(499, QLatin1Char('x')));  // cut to 499
    EXPECT_EQ(text(*w, "cmdPause"), QStringLiteral("Pause"));   // missing: the default
    EXPECT_EQ(c<QLabel>(*w, "Label20")->text(), QStringLiteral("Niedrig"));
    EXPECT_EQ(c<QLabel>(*w, "Label27")->text(), QStringLiteral("Niedrig"));
    // 10055 comes after 10000 and is missing, so its English default decides.
    EXPECT_EQ(c<sw::app::Frame>(*w, "MyFrame1")->caption(),
              QStringLiteral("Three Easy Steps to convert your audio files or extract audio from video files"));
    EXPECT_EQ(w->mainFrame()->caption(), QStringLiteral("Sonwright DE"));
    EXPECT_EQ(w->formatsFrame()->caption(), QStringLiteral("Ausgabeformate"));
    // Leading blanks of a default are dropped by the lookup.
    EXPECT_EQ(c<QLabel>(*w, "Label1")->text(), QStringLiteral("- Add Audio or Video Files/Folders"));
    // Never touched by the captions.
    EXPECT_EQ(c<QLabel>(*w, "lblVer")->text(), QStringLiteral("1.0.0.4"));
    EXPECT_EQ(c<QLabel>(*w, "Label2")->text(), QStringLiteral("1"));
    EXPECT_EQ(text(*w, "cmdHide"), QStringLiteral("Save && Close"));

    // Picking English re-applies every caption; the grid's headers stay as they were.
    const QVariant header = w->grid()->model()->headerData(2, Qt::Horizontal);
    w->ComboLang_Click(w->languageIndex(QStringLiteral("English")));
    EXPECT_EQ(sw::lang::languageFile(), QStringLiteral("English.ini"));
    EXPECT_EQ(text(*w, "cmdStop"), QStringLiteral("Stop"));
    EXPECT_EQ(text(*w, "cmdPlay"), QStringLiteral("Play"));
    EXPECT_EQ(c<QLabel>(*w, "Label20")->text(), QStringLiteral("Low"));
    EXPECT_EQ(w->grid()->model()->headerData(2, Qt::Horizontal), header);
    // The choice is kept for the next start.
    EXPECT_EQ(sw::settings::loadLanguageChoice(reg), QStringLiteral("English.ini"));
}

TEST_F(LanguageTest, NothingStoredStoresEnglish)
{
    writeLanguage(QStringLiteral("English"), {});
    const auto w = makeWindow();
    ASSERT_TRUE(w);
    sw::settings::CRegister reg(seams.storePath);
    QFile store(seams.storePath);
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_TRUE(store.readAll().contains("English.ini"));
    EXPECT_EQ(sw::settings::loadLanguageChoice(reg), QStringLiteral("English.ini"));
    EXPECT_EQ(text(*w, "cmdConvert"), QStringLiteral("Convert All"));
}

TEST_F(LanguageTest, ArabicTurnsTheWindowRightToLeftAndEnglishTurnsItBack)
{
    writeLanguage(QStringLiteral("Arabic"), {QStringLiteral("10017=تشغيل"), QStringLiteral("10010=تحويل الكل")},
                  Qt::darkGreen);
    writeLanguage(QStringLiteral("English"), {});
    const auto w = makeWindow();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->layoutDirection(), Qt::LeftToRight);
    auto* close = c<QPushButton>(*w, "cmdClose");
    auto* grid = c(*w, "Grid");
    const QRect closeLtr = close->geometry();
    const QRect addLtr = c(*w, "cmdAddFile")->geometry();

    w->ComboLang_Click(w->languageIndex(QStringLiteral("Arabic")));
    EXPECT_EQ(w->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(text(*w, "cmdPlay"), QStringLiteral("تشغيل"));
    EXPECT_EQ(text(*w, "cmdConvert"), QStringLiteral("تحويل الكل"));
    // Mirrored: the close button moves to the left edge, the add buttons to the right.
    EXPECT_EQ(close->x(), 728 - closeLtr.right() - 1);
    EXPECT_LT(close->x(), 100);
    EXPECT_GT(c(*w, "cmdAddFile")->x(), addLtr.x());
    EXPECT_EQ(grid->width(), 708);
    EXPECT_EQ(grid->layoutDirection(), Qt::RightToLeft);

    // Picking Arabic again changes nothing.
    w->ComboLang_Click(w->languageIndex(QStringLiteral("Arabic")));
    EXPECT_EQ(close->x(), 728 - closeLtr.right() - 1);

    w->ComboLang_Click(w->languageIndex(QStringLiteral("English")));
    EXPECT_EQ(w->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(close->geometry(), closeLtr);
    EXPECT_EQ(c(*w, "cmdAddFile")->geometry(), addLtr);
    EXPECT_EQ(text(*w, "cmdPlay"), QStringLiteral("Play"));
}

// Rows added while English is current, then the language switched to German: Convert All still
// converts every waiting row, and every status reads German.
TEST_F(LanguageTest, ConvertAllAfterASwitchConvertsTheRowsAddedBefore)
{
    writeStatusLanguages();
    // The real engine (no sound device needed) probes and decodes the files.
    seams.initEngine = [](void*) { return BASS_Init(0, 44100, 0, nullptr, nullptr) ? BASS_OK : BASS_ErrorGetCode(); };
    seams.freeEngine = [] { BASS_Free(); };
    const QString audio = testutil::realAudioDir();
    const QStringList inputs{audio + QStringLiteral("/strawberry.flac"), audio + QStringLiteral("/strawberry.ogg"),
                             audio + QStringLiteral("/strawberry.mp3")};
    for (const QString& in : inputs)
        ASSERT_TRUE(QFileInfo::exists(in)) << in.toStdString();
    const QString broken = dir.filePath(QStringLiteral("broken.mp3"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'z'));
    }
    const QString out = dir.filePath(QStringLiteral("out"));

    const auto w = makeWindow();
    ASSERT_TRUE(w);
    ASSERT_EQ(sw::lang::languageFile(), QStringLiteral("English.ini"));
    c<QRadioButton>(*w, "optFileFormat(0)")->click();  // WAV
    c<QRadioButton>(*w, "optOtherFolder")->click();
    c<QLineEdit>(*w, "txtOutPath")->setText(out);

    drop(*w, inputs + QStringList{broken});
    ASSERT_TRUE(testutil::waitForAdding(*w->grid()->fileAdder()));
    ASSERT_EQ(w->grid()->model()->rowCount(), 4);
    EXPECT_EQ(column(*w, sw::filelist::FileList::ColStatus),
              (QStringList{"Waiting Conversion", "Waiting Conversion", "Waiting Conversion", "Codec Not Supported"}));

    w->ComboLang_Click(w->languageIndex(QStringLiteral("Deutsch")));
    ASSERT_EQ(sw::lang::languageFile(), QStringLiteral("Deutsch.ini"));
    EXPECT_EQ(column(*w, sw::filelist::FileList::ColStatus),
              (QStringList{"Wartet auf Konvertierung", "Wartet auf Konvertierung", "Wartet auf Konvertierung",
                           QStringLiteral("Codec nicht unterstützt")}));
    EXPECT_EQ(column(*w, sw::filelist::FileList::ColDuration).last(), QStringLiteral("Fehler"));

    auto* convert = c<QPushButton>(*w, "cmdConvert");
    EXPECT_EQ(convert->text(), QStringLiteral("Alle konvertieren"));
    QSignalSpy finished(w->conversionRun(), &sw::convert::ConversionRun::finished);
    convert->click();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(60000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(column(*w, sw::filelist::FileList::ColStatus),
              (QStringList{"Fertig", "Fertig", "Fertig", QStringLiteral("Codec nicht unterstützt")}));
    // The three inputs share their base name, so the outputs take the collision names.
    const QStringList written = QDir(out).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
    EXPECT_EQ(written, (QStringList{"strawberry.wav", "strawberry_Converted.wav", "strawberry_Converted_0.wav"}));
    for (const QString& name : written)
        EXPECT_GT(QFileInfo(out + QLatin1Char('/') + name).size(), 44) << name.toStdString();
}

// Every status a row can hold, written in English, reads in the language picked from the list
// and back; a converting row keeps its percentage.
TEST_F(LanguageTest, EveryRowStatusFollowsTheLanguageSwitch)
{
    writeStatusLanguages();
    const auto w = makeWindow();
    ASSERT_TRUE(w);
    struct Case {
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {"Waiting Conversion", "Wartet auf Konvertierung"},
        {"Cancelled", "Abgebrochen"},
        {"Complete", "Fertig"},
        {"Error", "Fehler"},
        {"Codec Not Supported", "Codec nicht unterstützt"},
        {"37.5", "37.5"},
    };
    sw::filelist::FileList* list = w->grid()->fileList();
    int n = 0;
    for (const Case& k : cases)
        ASSERT_TRUE(list->appendRow(QStringLiteral("/m/%1.mp3").arg(n++), "00:01", "1 KB", QString::fromUtf8(k.english)));
    const auto expect = [&](bool german) {
        const QStringList shown = column(*w, sw::filelist::FileList::ColStatus);
        ASSERT_EQ(shown.size(), int(std::size(cases)));
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(shown[int(i)], QString::fromUtf8(german ? cases[i].german : cases[i].english)) << i;
    };
    expect(false);
    w->ComboLang_Click(w->languageIndex(QStringLiteral("Deutsch")));
    expect(true);
    w->ComboLang_Click(w->languageIndex(QStringLiteral("English")));
    expect(false);
}

// Where the language list belongs in a mirrored window: the place it takes in an English window,
// flipped across the window's width.
TEST_F(LanguageTest, LanguageListKeepsItsMirroredPlaceFromStartAndAcrossSwitches)
{
    writeLanguage(QStringLiteral("Arabic"), {QStringLiteral("10017=تشغيل")}, Qt::darkGreen);
    writeLanguage(QStringLiteral("English"), {});

    QRect ltr;
    QRect aboutLtr;
    {
        const auto english = makeWindow();
        ASSERT_TRUE(english);
        ltr = english->languageList()->geometry();
        aboutLtr = c(*english, "cmdAbout")->geometry();
    }
    // Left of the title-bar buttons, on the title bar.
    EXPECT_LT(ltr.right(), aboutLtr.left());
    EXPECT_LT(ltr.top(), 24);
    const QRect rtl(728 - ltr.right() - 1, ltr.y(), ltr.width(), ltr.height());

    struct Case {
        const char* stored;
        std::vector<const char*> picks;
    };
    const Case cases[] = {
        {"Arabic.ini", {}},
        {"Arabic.ini", {"English", "Arabic", "English", "Arabic"}},
        {"Arabic.ini", {"Arabic", "English"}},
        {"English.ini", {"Arabic", "English", "Arabic"}},
    };
    for (const Case& k : cases) {
        sw::settings::CRegister reg(seams.storePath);
        sw::settings::storeLanguageChoice(reg, QString::fromLatin1(k.stored));
        const auto w = makeWindow();
        ASSERT_TRUE(w);
        std::string trail = k.stored;
        const auto check = [&] {
            const bool arabic = sw::lang::languageFile() == QStringLiteral("Arabic.ini");
            EXPECT_EQ(w->layoutDirection(), arabic ? Qt::RightToLeft : Qt::LeftToRight) << trail;
            EXPECT_EQ(w->languageList()->geometry(), arabic ? rtl : ltr) << trail;
            // Never under a title-bar button or the caption's end of the bar.
            for (const char* b : {"cmdAbout", "MyButton1", "cmdMinimize", "cmdClose"})
                EXPECT_FALSE(w->languageList()->geometry().intersects(c(*w, b)->geometry())) << trail << " " << b;
        };
        check();
        for (const char* pick : k.picks) {
            w->ComboLang_Click(w->languageIndex(QString::fromLatin1(pick)));
            trail += std::string(" -> ") + pick;
            check();
        }
    }
}

} // namespace
