#pragma once
// "Ask" for outputs that already exist: before a run starts, the rows it would take whose
// output is already there (their names planned as the run plans them, before the naming rule
// numbers a taken name), and one question over all of them: skip, overwrite, rename (keep
// both), update what changed, or start nothing.
#include "settings/OutputOptions.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace sw::filelist {
class FileList;
}

namespace sw::app {

// The outputs that already exist of the rows a run would take: those waiting or stopped (with
// `selectedOnly`, ticked ones only), in list order.
QStringList existingOutputsOf(const filelist::FileList& list, bool selectedOnly,
                              const settings::OutputOptions& options);

class ExistingOutputsQuestion {
public:
    // What to do with them, as the library box's list numbers it (Rename, Skip, ...); none to
    // start nothing.
    enum class Answer { Skip, Overwrite, Rename, Update, Cancel };
    // Asks `text` with `buttons` and returns the index of the one pressed; empty: a message box.
    using Ask = std::function<int(const QString& text, const QStringList& buttons)>;

    ExistingOutputsQuestion(Ask ask, QWidget* parent) : m_ask(std::move(ask)), m_parent(parent) {}
    Answer ask(const QStringList& outputs) const;

private:
    Ask m_ask;
    QWidget* m_parent;
};

} // namespace sw::app
