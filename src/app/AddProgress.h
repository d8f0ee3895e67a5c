#pragma once
// The progress dialog of a batch being added in the background: how many files are listed of
// how many, and a Cancel that stops the batch (the rows already listed stay). It appears only
// when a batch takes longer than a moment, so a small folder never flashes a dialog.
//
// A message of the add (refused files, an empty folder, a file that could not be read) is a
// modal box of its own. Two modal dialogs over one window wait on each other, so the progress
// dialog steps aside for every message: it is hidden and its delayed show cancelled before the
// box appears, and once the batch has finished it is gone for good. AddMessageGate is the sink
// every message of the add goes through, whatever order the batch's finished handlers run in.
#include "filelist/AddInterfaces.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QProgressBar;
class QTimer;
class QWidget;

namespace sw::filelist {
class AddJob;
}

namespace sw::app {

// How long a batch runs before its progress dialog appears.
inline constexpr int kAddProgressDelayMs = 400;

class AddProgress : public QObject {
    Q_OBJECT
public:
    // Watches `job` over `owner`; the dialog ("dlgAddProgress") shows itself after
    // kAddProgressDelayMs unless the job has finished or a message is up. Deletes itself (and
    // its dialog) when the job finishes or goes away.
    AddProgress(QWidget* owner, filelist::AddJob& job);
    ~AddProgress() override;

    // A message of the add is about to appear: the dialog is hidden and its delayed show
    // stopped; when the job has already finished, the dialog is closed for good.
    void stepAside();
    // The message is gone: a batch still running shows its dialog again after the delay.
    void stepBack();

    QDialog* dialog() const { return m_dialog; }
    bool hasEnded() const { return m_ended; }

private:
    void refresh();
    void showNow();
    void end();

    QPointer<filelist::AddJob> m_job;
    QPointer<QDialog> m_dialog;
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    QTimer* m_showDelay = nullptr;
    QTimer* m_refresh = nullptr;
    int m_aside = 0;
    bool m_ended = false;
};

// Shows the progress of `job` over `owner` until the job finishes.
AddProgress* showAddProgress(QWidget* owner, filelist::AddJob& job);

// The message sink of the window's adding: each message first puts the current batch's progress
// dialog out of the way, then goes to `inner`.
class AddMessageGate : public filelist::MessageSink {
public:
    explicit AddMessageGate(std::unique_ptr<filelist::MessageSink> inner) : m_inner(std::move(inner)) {}
    // The progress of the batch being added now (null when none).
    void setProgress(AddProgress* progress) { m_progress = progress; }
    void showMessage(const QString& text, filelist::MessageIcon icon) override;

private:
    std::unique_ptr<filelist::MessageSink> m_inner;
    QPointer<AddProgress> m_progress;
};

// The adding messages handed to a function instead of a box (a window driven unattended).
class ForwardedMessages : public filelist::MessageSink {
public:
    explicit ForwardedMessages(std::function<void(const QString&)> to) : m_to(std::move(to)) {}
    void showMessage(const QString& text, filelist::MessageIcon) override { m_to(text); }

private:
    std::function<void(const QString&)> m_to;
};

} // namespace sw::app
