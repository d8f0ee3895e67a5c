#include "app/Screenshot.h"

#include "app/CdTracksDialog.h"
#include "app/MainWindow.h"
#include "app/PanelSlide.h"
#include "filelist/FileGrid.h"
#include "optionspanel/FormatPanel.h"
#include "optionspanel/LibraryBox.h"

#include <QApplication>
#include <QPixmap>
#include <QRadioButton>
#include <QTimer>

namespace sw::app {

void applyScreenshotState(MainWindow& window, const QString& state)
{
    for (const QString& part : state.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        if (part.startsWith(QLatin1String("lang:"))) {
            window.ComboLang_Click(window.languageIndex(part.mid(5)));
        } else if (part == QLatin1String("max")) {
            window.showMaximized();
        } else if (part == QLatin1String("min")) {
            window.resize(window.minimumSize());
        } else if (part.startsWith(QLatin1String("size:"))) {
            const QStringList wh = part.mid(5).split(QLatin1Char('x'));
            if (wh.size() == 2)
                window.resize(wh[0].toInt(), wh[1].toInt());
        } else if (part == QLatin1String("about")) {
            window.cmdAbout_Click();
            window.finishSlide();
        } else if (part == QLatin1String("wmanotice")) {
            // Shows the notice as a failed WMA check at start-up would.
            window.formatPanel()->showWmaNotice();
        } else if (part == QLatin1String("names") || part.startsWith(QLatin1String("names:"))) {
            // The names box over the list; "names:on" with naming from tags switched on, and
            // "names:PATTERN" with that pattern ("select:N" before it selects the row N).
            optionspanel::FormatPanel* panel = window.formatPanel();
            if (part.size() > 6) {
                settings::OutputOptions options = panel->snapshot();
                options.chkNameFromTags = true;
                if (part != QLatin1String("names:on"))
                    options.txtNamePattern = part.mid(6);
                panel->apply(options);
            }
            panel->showNamesBox(true);
        } else if (part == QLatin1String("library") || part == QLatin1String("library:update")) {
            // The library box over the list; "library:update" with Update and every choice on.
            optionspanel::FormatPanel* panel = window.formatPanel();
            if (part.size() > 7)
                panel->libraryBox()->apply({optionspanel::LibraryBox::Update, true, true, true, true, true, true, 2, -16});
            panel->showLibraryBox(true);
        } else if (part.startsWith(QLatin1String("select:"))) {
            const int row = part.mid(7).toInt();
            if (QAbstractItemModel* model = window.grid()->model(); row >= 0 && row < model->rowCount())
                window.grid()->selectRow(row);
        } else if (part == QLatin1String("cd")) {
            // The "Add CD Tracks..." dialog over the window; its picture is taken instead.
            auto* dialog = new CdTracksDialog(&window);
            dialog->show();
        } else if (part.startsWith(QLatin1String("replaygain:"))) {
            // The ReplayGain choice at this entry (0 off .. 3 albums by tags).
            optionspanel::FormatPanel* panel = window.formatPanel();
            settings::OutputOptions options = panel->snapshot();
            options.cmbReplayGain = part.mid(11).toInt();
            panel->apply(options);
        } else if (part.startsWith(QLatin1String("also:"))) {
            // The formats made besides the chosen one, by index ("also:5,2").
            optionspanel::FormatPanel* panel = window.formatPanel();
            settings::OutputOptions options = panel->snapshot();
            options.alsoFormats.clear();
            for (const QString& index : part.mid(5).split(QLatin1Char(','), Qt::SkipEmptyParts))
                options.alsoFormats << index.toInt();
            panel->apply(options);
        } else if (part.startsWith(QLatin1String("formats"))) {
            const int format = part.section(QLatin1Char(':'), 1).toInt();
            if (auto* opt = window.findChild<QRadioButton*>(QStringLiteral("optFileFormat(%1)").arg(format)))
                opt->click();
            window.cmdChangeFormat_Click();
            window.finishSlide();
        }
    }
}

void scheduleScreenshot(MainWindow& window, const QString& path, const QString& state)
{
    QTimer::singleShot(300, &window, [&window, path, state] {
        applyScreenshotState(window, state);
        QTimer::singleShot(300, &window, [&window, path] {
            if (auto* dialog = window.findChild<CdTracksDialog*>())
                dialog->grab().save(path);
            else
                window.grab().save(path);
            window.close();
        });
    });
}

} // namespace sw::app
