/*
 * Lets the user pick a CD drive or an image file and turns the choice into track paths. The
 * constructor starts the drive listing on a pool thread, and the result comes back to showDrives()
 * on the user-interface thread. Both ways of choosing end in take(), which alone accepts the
 * dialog. File picking, drive listing and problem messages go through replaceable functions, while
 * reading a chosen source does not.
 */
#include "app/CdTracksDialog.h"

#include "lang/MessageTable.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

namespace sw::app {
namespace {

filelist::CaptionLookup captions()
{
    return [](int id) { return lang::caption(id); };
}

} // namespace

CdTracksDialog::Seams CdTracksDialog::standardSeams()
{
    Seams s;
    s.listDrives = [] { return filelist::listCdSources(); };
    s.chooseImage = [](QWidget* owner) {
        return QFileDialog::getOpenFileName(
            owner, lang::caption(40313), QString(),
            lang::caption(40324) + QStringLiteral(" (") + QString::fromLatin1(filelist::kCdImagePatterns) +
                QLatin1Char(')'));
    };
    s.showProblem = [](const QString& problem) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Sonwright"), problem, QMessageBox::Ok);
        box.exec();
    };
    return s;
}

CdTracksDialog::CdTracksDialog(QWidget* parent, Seams seams) : QDialog(parent), m_seams(std::move(seams))
{
    setObjectName(QStringLiteral("dlgCdTracks"));
    // The caption ends in dots where it names a command; the window title drops them.
    setWindowTitle(lang::caption(40312).remove(QStringLiteral("...")));
    m_label = new QLabel(lang::caption(40325), this);
    m_label->setObjectName(QStringLiteral("lblCdDrives"));
    m_label->setWordWrap(true);
    m_drives = new QListWidget(this);
    m_drives->setObjectName(QStringLiteral("lstCdDrives"));
    auto* image = new QPushButton(lang::caption(40313), this);
    image->setObjectName(QStringLiteral("cmdCdImage"));
    auto* buttons = new QDialogButtonBox(this);
    m_add = buttons->addButton(lang::caption(40323), QDialogButtonBox::AcceptRole);
    m_add->setObjectName(QStringLiteral("cmdCdAdd"));
    // Stays disabled until a row is current, so nothing can be added while the drives are still
    // being read.
    m_add->setEnabled(false);
    QPushButton* cancel = buttons->addButton(lang::caption(lang::msg::Cancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdCdCancel"));

    auto* row = new QHBoxLayout;
    row->addWidget(image);
    row->addStretch(1);
    row->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_drives, 1);
    layout->addLayout(row);
    resize(420, 240);

    // Add does not simply accept: a drive without a disc keeps the dialog open.
    connect(m_add, &QPushButton::clicked, this, &CdTracksDialog::addSelectedDrive);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(image, &QPushButton::clicked, this, &CdTracksDialog::chooseImage);
    connect(m_drives, &QListWidget::currentRowChanged, this, [this](int row) { m_add->setEnabled(row >= 0); });
    connect(m_drives, &QListWidget::itemActivated, this, [this] { addSelectedDrive(); });

    // The dialog may be closed before the worker is done. The worker therefore uses only its own
    // copy of the listing function, and the guarded pointer is tested and followed on the
    // user-interface thread alone.
    QPointer<CdTracksDialog> self(this);
    auto list = m_seams.listDrives;
    QThreadPool::globalInstance()->start([self, list] {
        QList<filelist::CdSource> drives = list ? list() : QList<filelist::CdSource>();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, drives] {
                if (self)
                    self->showDrives(drives);
            },
            Qt::QueuedConnection);
    });
}

CdTracksDialog::~CdTracksDialog() = default;

void CdTracksDialog::showDrives(const QList<filelist::CdSource>& drives)
{
    // Kept in the same order as the list rows, so a row number is also the index into m_sources.
    m_sources = drives;
    m_drives->clear();
    for (const filelist::CdSource& s : drives)
        m_drives->addItem(filelist::describeCdSource(s, captions()));
    if (drives.isEmpty()) {
        m_label->setText(lang::caption(40322));
    } else {
        m_label->setText(lang::caption(40326));
        // The first drive with audio tracks is the likely choice.
        int pick = 0;
        // With a first drive that is not ready and two ready ones after it, pick becomes 1; with
        // none ready it stays 0, so a row is still selected and Add is enabled.
        for (int i = 0; i < drives.size(); ++i) {
            if (drives[i].state == filelist::CdSource::State::Ready) {
                pick = i;
                break;
            }
        }
        m_drives->setCurrentRow(pick);
    }
    m_drivesKnown = true;
    emit drivesListed();
}

void CdTracksDialog::addSelectedDrive()
{
    const int row = m_drives->currentRow();
    // The current row is -1 when nothing is selected.
    if (row < 0 || row >= m_sources.size())
        return;
    // Read again: the disc may have changed since the list was made.
    take(filelist::readCdSource(m_sources[row].path));
}

void CdTracksDialog::chooseImage()
{
    const QString path = m_seams.chooseImage ? m_seams.chooseImage(this) : QString();
    // Empty when the user cancelled or no chooser was supplied; the dialog simply stays open.
    if (path.isEmpty())
        return;
    take(filelist::readCdSource(path));
}

void CdTracksDialog::take(const filelist::CdSource& source)
{
    // An empty problem text means the source can be used. Otherwise m_chosen is left untouched and
    // the user can pick again.
    const QString problem = filelist::cdSourceProblem(source, captions());
    if (!problem.isEmpty()) {
        if (m_seams.showProblem)
            m_seams.showProblem(problem);
        return;
    }
    m_chosen = source;
    accept();
}

QStringList chooseCdTracks(QWidget* owner, CdTracksDialog::Seams seams)
{
    CdTracksDialog dialog(owner, std::move(seams));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return filelist::cdTrackPaths(dialog.chosen());
}

} // namespace sw::app
