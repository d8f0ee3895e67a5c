#include "filelist/QtAddDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace sw::filelist {

QString QtAddDialogs::showOpenFileDialog(const QList<FileFilter>& filters, const QString& title,
                                         bool multiSelect)
{
    QFileDialog dialog(m_owner, title);
    dialog.setFileMode(multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList nameFilters = qtNameFilters(filters);
    dialog.setNameFilters(nameFilters);
    if (!nameFilters.isEmpty())
        dialog.selectNameFilter(nameFilters.front());
    if (dialog.exec() != QDialog::Accepted)
        return QString::fromLatin1(kCancelAnswer);
    return joinSelection(dialog.selectedFiles());
}

QString QtAddDialogs::browseForFolder(const QString& instruction, bool /*newDialogStyle*/)
{
    // The platform's folder chooser has one style only.
    return QFileDialog::getExistingDirectory(m_owner, instruction, QString(),
                                             QFileDialog::ShowDirsOnly);
}

void QtMessageSink::showMessage(const QString& text, MessageIcon icon)
{
    // The error text separates its lines with a lone CR, which a label does not break on.
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(icon == MessageIcon::Critical ? QMessageBox::Critical : QMessageBox::Warning,
                    QString::fromLatin1(kAppTitle), shown, QMessageBox::Ok, m_owner);
    box.exec();
}

} // namespace sw::filelist
