#pragma once
// The progress dialog of a batch being added in the background: how many files are listed of
// how many, and a Cancel that stops the batch (the rows already listed stay). It appears only
// when a batch takes longer than a moment, so a small folder never flashes a dialog.
#include <QObject>

class QWidget;

namespace sw::filelist {
class AddJob;
}

namespace sw::app {

// Shows the progress of `job` over `owner` until the job finishes; the dialog deletes itself.
void showAddProgress(QWidget* owner, filelist::AddJob& job);

// How long a batch runs before its progress dialog appears.
inline constexpr int kAddProgressDelayMs = 400;

} // namespace sw::app
