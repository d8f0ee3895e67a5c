#pragma once
// "Add CD Tracks...": lists the optical drives with what each holds, offers a CD image instead,
// and hands back the drive or image chosen. Reading a drive's table of contents can take a few
// seconds while the disc spins up, so the drives are looked at off the user-interface thread.
#include "filelist/CdTracks.h"

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace sw::app {

class CdTracksDialog : public QDialog {
    Q_OBJECT
public:
    struct Seams {
        // The drives and what they hold; runs on a worker thread.
        std::function<QList<filelist::CdSource>()> listDrives;
        // The image file chosen, or "" when cancelled.
        std::function<QString(QWidget* owner)> chooseImage;
        // A message box with the application's title.
        std::function<void(const QString& text)> showProblem;
    };
    static Seams standardSeams();

    explicit CdTracksDialog(QWidget* parent, Seams seams = standardSeams());
    ~CdTracksDialog() override;

    // The drive or image chosen; valid once the dialog has been accepted.
    const filelist::CdSource& chosen() const { return m_chosen; }
    // The drives are listed (drivesListed() has been sent).
    bool drivesKnown() const { return m_drivesKnown; }

signals:
    void drivesListed();

private:
    void showDrives(const QList<filelist::CdSource>& drives);
    void addSelectedDrive();
    void chooseImage();
    // Accepts `source` when it has audio tracks; otherwise says why and stays open.
    void take(const filelist::CdSource& source);

    Seams m_seams;
    QLabel* m_label = nullptr;
    QListWidget* m_drives = nullptr;
    QPushButton* m_add = nullptr;
    QList<filelist::CdSource> m_sources;
    filelist::CdSource m_chosen;
    bool m_drivesKnown = false;
};

// Shows the dialog over `owner`; the "<drive or image>/TrackNN.cda" paths of the audio tracks
// chosen, or none when cancelled.
QStringList chooseCdTracks(QWidget* owner, CdTracksDialog::Seams seams = CdTracksDialog::standardSeams());

} // namespace sw::app
