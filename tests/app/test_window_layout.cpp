// The real window's placement tables in every shipped language: every name of a table is one
// control, no two shown controls of a table overlap at the base size, every control takes the
// clicks over its whole rectangle (the format frames included), every caption fits its control
// with the font it really uses, and a language switch reaches every text: the grid's column
// headers, the MP3 and Ogg Vorbis mode options, the format description and the line under the
// grid. The tables are walked as the window holds them, so a control added to one is covered.
#include "WindowRig.h"

#include "app/Frame.h"
#include "controls/CaptionFit.h"
#include "controls/PlacementLayout.h"
#include "convert/BatchProgress.h"
#include "lang/MessageTable.h"
#include "optionspanel/FormatPanel.h"
#include "settings/FormatRegistry.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>

void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace {

using sw::app::MainWindow;
using sw::controls::Place;
using sw::controls::PlacementLayout;

const char* const kLanguages[] = {"English", "Deutsch", "Français", "Español", "Arabic"};

struct Table {
    QWidget* container;
    PlacementLayout* layout;
};

QList<Table> tablesOf(QWidget* root)
{
    QList<QWidget*> containers = root->findChildren<QWidget*>();
    containers.prepend(root);
    QList<Table> tables;
    for (QWidget* c : containers)
        if (auto* layout = dynamic_cast<PlacementLayout*>(c->layout()))
            tables.append({c, layout});
    return tables;
}

// Controls a person can see: shown now, or shown later by the program (the stacked format frames,
// the line's output-folder button after a run). What is hidden for good (the Ogg mode options)
// takes no room.
bool everShown(const QWidget* w)
{
    const QString name = w->objectName();
    return !w->isHidden() || name.startsWith(QLatin1String("frFormat(")) ||
           name == QLatin1String("cmdOpenOutputFolder");
}

// Rectangles that lie over others on purpose: the format frames are stacked (one shows at a
// time), the WMA notice covers the WMA options, and the main frame fills the window under the
// language list.
bool mayOverlap(const QString& a, const QString& b)
{
    const auto frame = [](const QString& n) { return n.startsWith(QLatin1String("frFormat(")); };
    if (frame(a) && frame(b))
        return true;
    for (const QString& n : {a, b})
        if (n == QLatin1String("frFormat(4)") || n == QLatin1String("frMain"))
            return true;
    return false;
}

class WindowLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        sw::lang::setLanguageDir(qEnvironmentVariable("SW_SOURCE_DIR") + QStringLiteral("/Lang"));
        sw::lang::setLanguageFile(QStringLiteral("English.ini"));
    }

    std::unique_ptr<MainWindow> open()
    {
        auto w = std::make_unique<MainWindow>(rig.seams);
        EXPECT_TRUE(w->Form_Load());
        return w;
    }

    static void switchTo(MainWindow& w, const char* language)
    {
        const int index = w.languageIndex(QString::fromUtf8(language));
        ASSERT_GE(index, 0) << language;
        w.ComboLang_Click(index);
    }

    static QString textOf(const QWidget* w)
    {
        return sw::controls::givenCaption(w);
    }

    apptest::WindowRig rig;
};

TEST_F(WindowLayout, EveryTableNameIsExactlyOneControl)
{
    auto w = open();
    const QList<Table> tables = tablesOf(w.get());
    // The window, the main frame, the folder box, the formats frame and panel, seven format
    // frames, the WMA notice and the About panel.
    EXPECT_GE(tables.size(), 14);
    for (const Table& t : tables) {
        EXPECT_EQ(t.layout->tableFaults(), QStringList{}) << t.container->objectName().toStdString();
        for (const Place& p : t.layout->places()) {
            const auto found = t.container->findChildren<QWidget*>(QString::fromLatin1(p.name), Qt::FindDirectChildrenOnly);
            EXPECT_EQ(found.size(), 1) << p.name;
        }
    }
    // A name missing from a table is no control's place, never another entry's rectangle.
    const Place table[] = {{"first", 0, {1, 2, 3, 4}}, {"second", 0, {5, 6, 7, 8}}};
    EXPECT_EQ(sw::controls::findPlace(table, "second"), &table[1]);
    EXPECT_EQ(sw::controls::findPlace(table, "third"), nullptr);
    QWidget container;
    new QWidget(&container);
    container.children().back()->setObjectName(QStringLiteral("first"));
    auto* twice = new QWidget(&container);
    twice->setObjectName(QStringLiteral("second"));
    (new QWidget(&container))->setObjectName(QStringLiteral("second"));
    PlacementLayout layout(&container, {100, 100});
#ifdef QT_NO_DEBUG
    layout.addTable(table);
    EXPECT_EQ(layout.tableFaults(), QStringList{QStringLiteral("second: 2 controls")});
    EXPECT_EQ(layout.places().size(), 1);
#endif
}

TEST_F(WindowLayout, NoTwoShownControlsOfATableOverlapAtTheBaseSize)
{
    auto w = open();
    int compared = 0;
    for (const Table& t : tablesOf(w.get())) {
        const QRect inside(QPoint(0, 0), t.layout->baseSize());
        const QList<Place>& places = t.layout->places();
        for (int i = 0; i < places.size(); ++i) {
            QWidget* a = t.layout->widgetAt(i);
            if (!a || !everShown(a))
                continue;
            EXPECT_TRUE(inside.contains(places[i].base)) << places[i].name << " lies outside "
                                                          << t.container->objectName().toStdString();
            for (int j = i + 1; j < places.size(); ++j) {
                QWidget* b = t.layout->widgetAt(j);
                if (!b || !everShown(b) || mayOverlap(a->objectName(), b->objectName()))
                    continue;
                ++compared;
                EXPECT_FALSE(places[i].base.intersects(places[j].base))
                    << places[i].name << " " << testing::PrintToString(places[i].base) << " overlaps " << places[j].name
                    << " " << testing::PrintToString(places[j].base);
            }
        }
    }
    EXPECT_GT(compared, 500);
}

// A click anywhere on a control reaches that control, through the window as the mouse sends it:
// the main frame's controls with no panel up, and the formats panel's with each format's frame
// in front (a frame raised over an option took the option's lower pixels before).
TEST_F(WindowLayout, EveryControlTakesTheClicksOverItsWholeRectangle)
{
    auto w = open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    const auto check = [&](QWidget* container, const QString& when) {
        auto* layout = dynamic_cast<PlacementLayout*>(container->layout());
        ASSERT_NE(layout, nullptr);
        for (int i = 0; i < layout->places().size(); ++i) {
            QWidget* c = layout->widgetAt(i);
            if (!c || !c->isVisible() || qobject_cast<sw::app::Frame*>(c) || c->objectName().startsWith(QLatin1String("frFormat(")))
                continue;
            if (c->objectName() == QLatin1String("folderBox") || c->objectName() == QLatin1String("FormatPanel"))
                continue;  // containers: their own tables are checked
            const QRect r = c->rect().adjusted(1, 1, -1, -1);
            for (const QPoint& p : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(), r.center()}) {
                QWidget* hit = w->childAt(c->mapTo(w.get(), p));
                EXPECT_TRUE(hit == c || c->isAncestorOf(hit))
                    << c->objectName().toStdString() << " at " << p.x() << "," << p.y() << " goes to "
                    << (hit ? hit->objectName().toStdString() : "nothing") << " " << when.toStdString();
            }
        }
    };
    check(w->mainFrame(), QStringLiteral("(main frame)"));
    check(w->findChild<QWidget*>(QStringLiteral("folderBox")), QStringLiteral("(folder box)"));

    w->cmdChangeFormat_Click();
    w->finishSlide();
    auto* panel = w->findChild<sw::optionspanel::FormatPanel*>();
    ASSERT_NE(panel, nullptr);
    for (const sw::settings::OutputFormat& format : sw::settings::outputFormats()) {
        auto* option = w->findChild<QRadioButton*>(QStringLiteral("optFileFormat(%1)").arg(format.index));
        ASSERT_NE(option, nullptr);
        option->click();
        check(panel, QStringLiteral("with %1 in front").arg(QString::fromLatin1(format.label)));
    }
    // A real click on the lowest row of pixels of each later format's option selects it.
    for (int index : {4, 5, 6}) {
        w->findChild<QRadioButton*>(QStringLiteral("optFileFormat(2)"))->click();
        auto* option = w->findChild<QRadioButton*>(QStringLiteral("optFileFormat(%1)").arg(index));
        const QPoint low = option->mapTo(w.get(), QPoint(6, option->height() - 1));
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier, low);
        EXPECT_TRUE(option->isChecked()) << index;
    }
}

TEST_F(WindowLayout, EveryCaptionFitsItsControlInEveryLanguage)
{
    auto w = open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    int checked = 0;
    for (const char* language : kLanguages) {
        switchTo(*w, language);
        for (const Table& t : tablesOf(w.get())) {
            for (int i = 0; i < t.layout->places().size(); ++i) {
                QWidget* c = t.layout->widgetAt(i);
                if (!c || !everShown(c) || c->objectName() == QLatin1String("lblStatusLine"))
                    continue;
                ++checked;
                EXPECT_TRUE(sw::controls::captionFits(c, t.layout->places()[i].base.size()))
                    << language << ": " << c->objectName().toStdString() << " \"" << textOf(c).toStdString()
                    << "\" in " << testing::PrintToString(t.layout->places()[i].base) << " at "
                    << c->font().pointSizeF() << " pt";
            }
        }
        // Captions that come during a run or a paused preview, and each format's description.
        const std::pair<const char*, int> later[] = {
            {"cmdConvert", sw::lang::msg::Stop}, {"cmdConvertSelected", sw::lang::msg::Stop}, {"cmdPause", sw::lang::msg::Resume}};
        for (const auto& [name, id] : later) {
            auto* b = w->findChild<QPushButton*>(QString::fromLatin1(name));
            b->setText(sw::lang::caption(id));
            ASSERT_TRUE(PlacementLayout::fitCaptionOf(b));
            EXPECT_TRUE(sw::controls::captionFits(b, PlacementLayout::placeOf(b)->base.size()))
                << language << ": " << name << " \"" << b->text().toStdString() << "\"";
        }
        auto* panel = w->findChild<sw::optionspanel::FormatPanel*>();
        auto* description = w->findChild<QLabel*>(QStringLiteral("lblFormat"));
        for (const sw::settings::OutputFormat& format : sw::settings::outputFormats()) {
            w->findChild<QRadioButton*>(QStringLiteral("optFileFormat(%1)").arg(format.index))->click();
            panel->UpdateFormatDescription();
            EXPECT_TRUE(sw::controls::captionFits(description, PlacementLayout::placeOf(description)->base.size()))
                << language << ": \"" << description->text().toStdString() << "\"";
        }
        // Back to how the window was, for the next language.
        w->ComboLang_Click(w->languageIndex(QStringLiteral("English")));
    }
    EXPECT_GT(checked, 5 * 100);
}

// English, Deutsch, Arabic and English again: every text of the window follows at once.
TEST_F(WindowLayout, ALanguageSwitchReachesEveryText)
{
    auto w = open();
    // A finished run, so the line under the grid says how it ended.
    w->findChild<QRadioButton*>(QStringLiteral("optFileFormat(0)"))->click();
    w->findChild<QRadioButton*>(QStringLiteral("optOtherFolder"))->click();
    w->findChild<QLineEdit*>(QStringLiteral("txtOutPath"))->setText(rig.outDir());
    const QString input = rig.dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(testutil::makeAudio(input, QStringLiteral("sine=frequency=440:duration=1")));
    ASSERT_TRUE(w->grid()->fileList()->appendRow(input, QStringLiteral("00:01"), QStringLiteral("86 KB"),
                                                 sw::filelist::FileList::RowState::Waiting));
    w->findChild<QPushButton*>(QStringLiteral("cmdConvert"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->isConverting(); }, 20000));
    // FLAC describes itself in the user's language.
    w->findChild<QRadioButton*>(QStringLiteral("optFileFormat(4)"))->click();
    w->findChild<sw::optionspanel::FormatPanel*>()->UpdateFormatDescription();

    const auto texts = [&] {
        QStringList out;
        const QAbstractItemModel* m = w->grid()->model();
        for (int col = 2; col <= 5; ++col)
            out << m->headerData(col, Qt::Horizontal).toString();
        for (const char* name : {"optMP3CBR", "optMP3ABR", "optMP3VBR", "optOGGCBR", "optOGGVBR"})
            out << textOf(w->findChild<QRadioButton*>(QString::fromLatin1(name)));
        out << w->findChild<QLabel*>(QStringLiteral("lblFormat"))->text();
        out << w->findChild<QLabel*>(QStringLiteral("lblStatusLine"))->text();
        return out;
    };
    const QStringList names{"File Path header", "Status header", "Time header", "Size header", "optMP3CBR",
                            "optMP3ABR", "optMP3VBR", "optOGGCBR", "optOGGVBR", "lblFormat", "lblStatusLine"};
    const QStringList english = texts();
    EXPECT_EQ(english[0], QStringLiteral("File Path"));
    EXPECT_EQ(english[4], QStringLiteral("Constant Bitrate (CBR):"));
    EXPECT_EQ(english[8], QStringLiteral("Variable Bitrate (VBR) Value:-"));
    EXPECT_TRUE(english[10].startsWith(QStringLiteral("1 converted, 0 failed"))) << english[10].toStdString();

    QList<QStringList> seen{english};
    for (const char* language : {"Deutsch", "Arabic", "English"}) {
        switchTo(*w, language);
        const QStringList now = texts();
        const QStringList& before = seen.back();
        for (int i = 0; i < names.size(); ++i) {
            if (QLatin1String(language) == QLatin1String("English"))
                EXPECT_EQ(now[i], english[i]) << names[i].toStdString() << " back in English";
            else
                EXPECT_NE(now[i], before[i]) << names[i].toStdString() << " stayed \"" << now[i].toStdString()
                                             << "\" in " << language;
        }
        seen << now;
    }
    EXPECT_EQ(seen[1][0], QStringLiteral("Dateipfad"));
    EXPECT_EQ(seen[1][4], QStringLiteral("Konstant (CBR):"));
    EXPECT_TRUE(seen[1][10].startsWith(QStringLiteral("1 konvertiert, 0 fehlgeschlagen"))) << seen[1][10].toStdString();
}

} // namespace
