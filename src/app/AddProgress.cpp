/*
 * Follows one running add job with a dialog that starts hidden. A single-shot delay timer leads to
 * showNow(), after which a repeating timer copies the job's counts into the label and bar.
 * Messages pause that cycle through stepAside() and stepBack(), which must be called in pairs.
 * Whether the job finishes or is destroyed, end() closes everything once.
 */
#include "app/AddProgress.h"

#include "filelist/AddJob.h"
#include "lang/MessageTable.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace sw::app {
namespace {

constexpr int kRefreshMs = 100;

// A negative total means the number of files is not known yet, so the text without numbers is
// used.
QString progressText(int committed, int total)
{
    if (total < 0)
        return lang::caption(40311);
    return lang::caption(40310)
        .arg(committed)
        .arg(total);
}

} // namespace

AddProgress::AddProgress(QWidget* owner, filelist::AddJob& job) : QObject(owner), m_job(&job)
{
    // A dialog of its own rather than QProgressDialog: that one shows itself from its own timers
    // (and from setValue()), which a message of the add could not hold back.
    m_dialog = new QDialog(owner);
    m_dialog->setObjectName(QStringLiteral("dlgAddProgress"));
    m_dialog->setWindowTitle(QStringLiteral("Sonwright"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_label = new QLabel(progressText(-1, -1), m_dialog);
    m_bar = new QProgressBar(m_dialog);
    // A range of 0 to 0 makes the bar a busy indicator until refresh() learns the total.
    m_bar->setRange(0, 0);
    auto* cancel = new QPushButton(lang::caption(lang::msg::Cancel), m_dialog);
    cancel->setObjectName(QStringLiteral("cmdCancelAdding"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(m_dialog);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    m_dialog->setMinimumWidth(320);

    // The Cancel button only asks the job to stop; the dialog goes when the job's finished signal
    // reaches end().
    const auto cancelJob = [this] {
        if (m_job)
            m_job->cancel();
    };
    connect(cancel, &QPushButton::clicked, this, cancelJob);
    // Esc or the window manager's close button.
    connect(m_dialog, &QDialog::rejected, this, cancelJob);

    m_refresh = new QTimer(this);
    m_refresh->setInterval(kRefreshMs);
    connect(m_refresh, &QTimer::timeout, this, &AddProgress::refresh);
    m_showDelay = new QTimer(this);
    m_showDelay->setSingleShot(true);
    m_showDelay->setInterval(kAddProgressDelayMs);
    connect(m_showDelay, &QTimer::timeout, this, &AddProgress::showNow);
    connect(&job, &filelist::AddJob::finished, this, &AddProgress::end);
    connect(&job, &QObject::destroyed, this, &AddProgress::end);
    m_showDelay->start();
}

AddProgress::~AddProgress()
{
    // The dialog is a child of the owner, not of this object, so it needs deleting here; the
    // QPointer is null if the owner destroyed it first.
    delete m_dialog.data();
}

void AddProgress::refresh()
{
    if (!m_job || !m_dialog)
        return;
    const int total = m_job->total();
    if (total >= 0 && m_bar->maximum() != total)
        m_bar->setRange(0, total);
    m_label->setText(progressText(m_job->committed(), total));
    if (total >= 0)
        m_bar->setValue(m_job->committed());
}

void AddProgress::showNow()
{
    if (m_ended || m_aside > 0 || !m_dialog || !m_job || m_job->isFinished())
        return;
    // Fill in the current counts first, so the dialog does not open with the placeholder text.
    refresh();
    m_refresh->start();
    m_dialog->show();
}

void AddProgress::stepAside()
{
    // A count rather than a flag, so with two messages overlapping the dialog stays away until the
    // second stepBack().
    ++m_aside;
    m_showDelay->stop();
    m_refresh->stop();
    if (m_dialog)
        m_dialog->hide();
    // A message at the end of the batch: the dialog has nothing more to show.
    if (!m_job || m_job->isFinished())
        end();
}

void AddProgress::stepBack()
{
    if (m_aside > 0)
        --m_aside;
    // Restarts the whole delay, so messages in quick succession do not make the dialog flicker
    // between them.
    if (m_aside == 0 && !m_ended && m_job && !m_job->isFinished())
        m_showDelay->start();
}

void AddProgress::end()
{
    // Can be reached more than once, for instance from stepAside() and then from the job's
    // destroyed signal.
    if (m_ended)
        return;
    m_ended = true;
    m_showDelay->stop();
    m_refresh->stop();
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
    }
    deleteLater();
}

AddProgress* showAddProgress(QWidget* owner, filelist::AddJob& job)
{
    return new AddProgress(owner, job);
}

void AddMessageGate::showMessage(const QString& text, filelist::MessageIcon icon)
{
    // The box may run an event loop in which the batch ends or another is set, so this copy pairs
    // both calls on the same object and turns null if it is deleted.
    const QPointer<AddProgress> progress = m_progress;
    if (progress)
        progress->stepAside();
    m_inner->showMessage(text, icon);
    if (progress)
        progress->stepBack();
}

} // namespace sw::app
