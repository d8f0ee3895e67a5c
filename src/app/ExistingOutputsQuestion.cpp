/*
 * Finds which outputs of a coming run are already on disk and asks one question about all of them.
 * existingOutputsOf picks the rows, has their output names planned and checks the names against
 * the file system. ask builds the text and buttons, then gets the index of the pressed button from
 * the callback, or from a message box when there is none. That index is what ties the buttons to
 * the Answer values.
 */
#include "app/ExistingOutputsQuestion.h"

#include "filelist/FileList.h"
#include "lang/MessageTable.h"
#include "naming/OutputPlan.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <sys/stat.h>

namespace sw::app {
namespace {

constexpr char kAppTitle[] = "Sonwright";
constexpr int kShownOutputs = 8;  // the question names this many, then says how many more

bool rowTaken(const filelist::FileList::Row& row, bool selectedOnly)
{
    using State = filelist::FileList::RowState;
    if (selectedOnly && row.checkBox == 0)
        return false;
    return row.state == State::Waiting || row.state == State::Cancelled;
}

} // namespace

QStringList existingOutputsOf(const filelist::FileList& list, bool selectedOnly,
                              const settings::OutputOptions& options)
{
    std::vector<naming::PlanRow> rows;
    for (const filelist::FileList::Row& row : list.rows())
        if (rowTaken(row, selectedOnly))
            rows.push_back({row.filePath, row.treeRoot, {}});
    // Planned as if nothing existed yet: the names the rows would take, not the numbered ones
    // the naming rule would fall back to.
    naming::PlanEnvironment environment;
    environment.exists = [](const QString&) { return false; };
    QStringList existing;
    for (const naming::PlannedOutput& planned : naming::planOutputs(rows, options, environment)) {
        // stat follows links, so a link to a regular file counts as existing, while a folder or a
        // broken link does not.
        struct stat st {};
        if (!planned.output.isEmpty() && !planned.conflict &&
            ::stat(QFile::encodeName(planned.output).constData(), &st) == 0 && S_ISREG(st.st_mode))
            existing << planned.output;
    }
    return existing;
}

ExistingOutputsQuestion::Answer ExistingOutputsQuestion::ask(const QStringList& outputs) const
{
    QString text = lang::caption(40881).arg(outputs.size());
    text += QLatin1Char('\n');
    // With 10 outputs, eight paths are listed and a line with "…" follows; with exactly 8 there is
    // no such line.
    for (int i = 0; i < outputs.size() && i < kShownOutputs; ++i)
        text += QStringLiteral("\n") + QDir::toNativeSeparators(outputs[i]);
    if (outputs.size() > kShownOutputs)
        text += QStringLiteral("\n…");
    // The first four must stay in the order of Skip, Overwrite, Rename and Update, since the index
    // is cast to Answer below.
    const QStringList buttons{lang::caption(40882), lang::caption(40883), lang::caption(40884),
                              lang::caption(40885), lang::caption(40010)};
    int answer = -1;
    if (m_ask) {
        answer = m_ask(text, buttons);
    } else {
        QMessageBox box(QMessageBox::Question, QString::fromLatin1(kAppTitle), text, QMessageBox::NoButton, m_parent);
        box.setWindowTitle(lang::caption(40880));
        QList<QAbstractButton*> added;
        for (int i = 0; i < buttons.size(); ++i)
            added << box.addButton(buttons[i], i + 1 == buttons.size() ? QMessageBox::RejectRole
                                                                       : QMessageBox::AcceptRole);
        box.setDefaultButton(qobject_cast<QPushButton*>(added[0]));
        box.setEscapeButton(added.last());
        box.exec();
        answer = static_cast<int>(added.indexOf(box.clickedButton()));
    }
    // The fifth button's 4 becomes Cancel, and so does the -1 left when the box reports no clicked
    // button.
    return answer >= 0 && answer <= 3 ? static_cast<Answer>(answer) : Answer::Cancel;
}

} // namespace sw::app
