/*
 * Runs the given paths one after another through one adder and one list, and prints each path's
 * outcome to standard output as tab-separated lines. Messages raised while adding go to
 * StderrMessages and so stay out of those lines. Paths and row texts pass through printableText,
 * so a tab or line break in a file name cannot add a column or a line.
 */
#include "cli/ProbeCli.h"

#include "filelist/AddInterfaces.h"
#include "engine/EngineWrappers.h"
#include "filelist/FileAdder.h"
#include "filelist/FileList.h"
#include "common/PrintableText.h"
#include "lang/CaptionLookup.h"

#include <QTextStream>

#include <cstdio>

namespace sw::cli {
namespace {

// Message boxes of the adding rules go to standard error: there is no window.
class StderrMessages : public filelist::MessageSink {
public:
    void showMessage(const QString& text, filelist::MessageIcon) override
    {
        // The split comes before the escaping, because printableText would turn a real line break
        // into a visible "\n". "a\r\nb" prints as "a " and "b".
        QString line = text;
        line.replace(QLatin1Char('\r'), QLatin1Char(' '));
        QStringList lines = line.split(QLatin1Char('\n'));
        for (QString& l : lines)
            l = common::printableText(l);
        QTextStream(stderr) << lines.join(QLatin1Char('\n')) << '\n';
    }
};

} // namespace

int runProbeCli(const QStringList& paths)
{
    if (sw::lang::languageFile().isEmpty())
        sw::lang::setLanguageFile(QStringLiteral("English.ini"));
    engine::InitEngineForProbing();

    filelist::FileList list;
    StderrMessages messages;
    filelist::FileAdder adder(list, messages);
    QTextStream out(stdout);
    for (const QString& original : paths) {
        QString path = original;
        // The list keeps the rows of earlier paths, so this path's rows are those from `before`
        // on.
        const int before = list.rowCount();
        const int added = adder.AddFile2Grid(path);
        if (added == 1 && list.rowCount() > before) {
            // A cue sheet adds one row per track.
            for (int i = before; i < list.rowCount(); ++i) {
                const filelist::FileList::Row& r = list.row(i);
                out << common::printableText(r.durationText()) << '\t' << common::printableText(r.sizeText())
                    << '\t' << common::printableText(r.statusText()) << '\t' << common::printableText(r.filePath)
                    << '\n';
            }
        } else {
            out << '\t' << '\t' << "refused" << '\t' << common::printableText(path) << '\n';
        }
        // Flushed per path, so a reader at the other end of a pipe gets each result before the
        // next path is tried.
        out.flush();
    }
    return 0;
}

} // namespace sw::cli
