#include "app/AddProgress.h"

#include "filelist/AddJob.h"
#include "lang/CaptionLookup.h"

#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace sw::app {
namespace {

constexpr int kRefreshMs = 100;

QString progressText(int committed, int total)
{
    if (total < 0)
        return SetCaptionfromINI(QStringLiteral("40311"), QStringLiteral("Looking for files..."));
    return SetCaptionfromINI(QStringLiteral("40310"), QStringLiteral("Adding files: %1 of %2"))
        .arg(committed)
        .arg(total);
}

} // namespace

void showAddProgress(QWidget* owner, filelist::AddJob& job)
{
    auto* dialog = new QProgressDialog(owner);
    dialog->setObjectName(QStringLiteral("dlgAddProgress"));
    dialog->setWindowTitle(QStringLiteral("Sonwright"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(kAddProgressDelayMs);
    dialog->setLabelText(progressText(-1, -1));
    dialog->setRange(0, 0);
    dialog->setCancelButtonText(SetCaptionfromINI(QStringLiteral("40010"), QStringLiteral("Cancel")));

    QPointer<filelist::AddJob> watched(&job);
    QObject::connect(dialog, &QProgressDialog::canceled, &job, [watched] {
        if (watched)
            watched->cancel();
    });
    // The dialog reads the job's counts on a timer of its own: a modal progress dialog runs
    // the event loop inside setValue(), which must not happen in the middle of a slice of rows.
    auto* refresh = new QTimer(dialog);
    refresh->setInterval(kRefreshMs);
    QObject::connect(refresh, &QTimer::timeout, dialog, [dialog, watched] {
        if (!watched)
            return;
        const int total = watched->total();
        if (total >= 0 && dialog->maximum() != total)
            dialog->setRange(0, total);
        dialog->setLabelText(progressText(watched->committed(), total));
        if (total >= 0)
            dialog->setValue(watched->committed());
    });
    refresh->start();
    // Starts the delay after which the dialog shows itself.
    dialog->setValue(0);
    QObject::connect(&job, &filelist::AddJob::finished, dialog, [dialog, refresh] {
        refresh->stop();
        dialog->reset();  // also stops the delayed show of a batch that ended quickly
        dialog->hide();
        dialog->deleteLater();
    });
}

} // namespace sw::app
