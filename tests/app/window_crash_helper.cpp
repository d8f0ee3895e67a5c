// The real main window in a process of its own, for the crash tests.
//   window_crash_helper convert FORMAT OUTDIR FILE...  adds the files, converts them all into
//       OUTDIR and prints "ROW\t<status>\t<input>" as each row ends and "FINISHED" when the run
//       ends; runs until it is killed. Rows the journal brought back are converted too. With
//       SW_KILL_AT_RESERVATION set it kills itself at the first change of the list (or row start)
//       that finds a temporary file in OUTDIR: the moment right after an output is reserved.
//       With SW_SOURCES_TRASH set the sources go to the Trash once converted; with
//       SW_KILL_AT_SOURCE_TRASHING set it kills itself when a source is about to go (the last
//       output has its name, the move is in the journal and not begun).
//   window_crash_helper show  starts (the list journal brings the list back), prints
//       "LIST\t<status>\t<input>\t<output>" per row, and closes the window normally.
//   window_crash_helper options OUTDIR  changes options through the window's own controls (the
//       output folder, the format, the FLAC level slider, simultaneous conversions, copying tags,
//       "Include subfolders"), prints "CHANGED", and runs until it is killed.
//   window_crash_helper show-options  starts, prints "OPTION\t<name>\t<value>" for the options
//       above as the window shows them, and closes the window normally.
// Message boxes print "MESSAGE\t<text>"; the restore question prints "ASKED" and is answered
// with the button index in SW_RESTORE_ANSWER.
#include "app/LaunchFiles.h"
#include "app/MainWindow.h"
#include "convert/ConversionRun.h"
#include "filelist/AddJob.h"
#include "filelist/FileAdder.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "filelist/ListJournal.h"
#include "optionspanel/FormatPanel.h"
#include "settings/FormatRegistry.h"

#include "controls/Slider.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

void say(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;

    auto seams = sw::app::WindowSeams::standard();
    seams.journalPath = sw::filelist::ListJournal::defaultPath();
    seams.messageBox = [](QMessageBox::Icon, const QString&, const QString& text) { say("MESSAGE\t" + text); };
    seams.addingMessage = [](const QString& text) { say("MESSAGE\t" + text); };
    seams.openUrl = [](const QUrl&) {};
    seams.askChoice = [](const QString&, const QStringList&) {
        say("ASKED");
        return qEnvironmentVariableIntValue("SW_RESTORE_ANSWER");
    };
    sw::app::MainWindow window(seams);
    if (!window.Form_Load())
        return 3;
    sw::filelist::FileList& list = *window.grid()->fileList();

    if (args.at(0) == "convert" && args.size() >= 4) {
        auto options = window.formatPanel()->snapshot();
        options.optFileFormat = static_cast<int>(sw::settings::formatIds().indexOf(args.at(1)));
        options.optSameFolder = false;
        options.optOtherFolder = true;
        options.txtOutPath = args.at(2);
        options.simultaneousConversions = 1;
        options.sourcesToTrash = qEnvironmentVariableIsSet("SW_SOURCES_TRASH");
        window.formatPanel()->apply(options);
        if (qEnvironmentVariableIsSet("SW_KILL_AT_SOURCE_TRASHING"))
            QObject::connect(window.conversionRun(), &sw::convert::ConversionRun::sourceTrashing, &window,
                             [] { ::raise(SIGKILL); });
        QObject::connect(window.conversionRun(), &sw::convert::ConversionRun::rowFinished, &window,
                         [&list](const QString& input, sw::convert::RowOutcome) {
                             say("ROW\t" + list.row(list.findRow(input)).statusText() + "\t" + input);
                         });
        QObject::connect(window.conversionRun(), &sw::convert::ConversionRun::finished, &window,
                         [] { say("FINISHED"); });
        if (qEnvironmentVariableIsSet("SW_KILL_AT_RESERVATION")) {
            const QString out = args.at(2);
            const auto dieIfReserved = [out] {
                if (!QDir(out).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden).isEmpty())
                    ::raise(SIGKILL);
            };
            QObject::connect(&list, &QAbstractItemModel::dataChanged, &window, dieIfReserved);
            QObject::connect(window.conversionRun(), &sw::convert::ConversionRun::rowStarted, &window, dieIfReserved);
        }
        sw::app::attachLaunchFiles(window, nullptr, args.mid(3));
        // Once the files are listed: they are added in the background, after the event loop starts.
        QTimer::singleShot(0, &window, [&window] {
            const auto convert = [&window] {
                say("CONVERTING");
                window.findChild<QPushButton*>(QStringLiteral("cmdConvert"))->click();
            };
            sw::filelist::AddJob* job = window.grid()->fileAdder()->currentJob();
            if (job == nullptr)
                convert();
            else
                QObject::connect(job, &sw::filelist::AddJob::finished, &window, convert, Qt::QueuedConnection);
        });
        return app.exec();
    }

    if (args.at(0) == "options" && args.size() >= 2) {
        window.show();
        const int flac = static_cast<int>(sw::settings::formatIds().indexOf(QStringLiteral("flac")));
        window.findChild<QRadioButton*>(QStringLiteral("optOtherFolder"))->click();
        window.findChild<QLineEdit*>(QStringLiteral("txtOutPath"))->setText(args.at(1));
        window.findChild<QRadioButton*>(QStringLiteral("optFileFormat(%1)").arg(flac))->click();
        window.findChild<sw::controls::Slider*>(QStringLiteral("sliderFLACLevel"))->setValue(8);
        window.findChild<QSpinBox*>(QStringLiteral("spnSimultaneous"))->setValue(5);
        window.findChild<QCheckBox*>(QStringLiteral("chkCopyTags"))->click();
        window.findChild<QCheckBox*>(QStringLiteral("chkIncludeSubfolders"))->click();
        say("CHANGED");
        return app.exec();
    }
    if (args.at(0) == "show-options") {
        const auto options = window.formatPanel()->snapshot();
        say("OPTION\ttxtOutPath\t" + options.txtOutPath);
        say(QStringLiteral("OPTION\toptOtherFolder\t%1").arg(options.optOtherFolder));
        say("OPTION\tformat\t" + sw::settings::formatIds().value(options.optFileFormat));
        say(QStringLiteral("OPTION\tsliderFLACLevel\t%1").arg(options.sliderFLACLevel));
        say(QStringLiteral("OPTION\tsimultaneousConversions\t%1").arg(options.simultaneousConversions));
        say(QStringLiteral("OPTION\tchkCopyTags\t%1").arg(options.chkCopyTags));
        say(QStringLiteral("OPTION\tchkIncludeSubfolders\t%1")
                .arg(window.findChild<QCheckBox*>(QStringLiteral("chkIncludeSubfolders"))->isChecked()));
        window.close();
        return 0;
    }

    for (const auto& row : list.rows())
        say("LIST\t" + row.statusText() + "\t" + row.filePath + "\t" + window.conversionRun()->outputPathOf(row.filePath));
    window.close();
    return 0;
}
