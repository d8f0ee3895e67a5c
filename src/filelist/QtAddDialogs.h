#pragma once
// The real dialogs and message boxes behind adding files, owned by the main window.
#include "filelist/AddInterfaces.h"

#include <QPointer>
#include <QWidget>

namespace sw::filelist {

class QtAddDialogs : public AddDialogs {
public:
    explicit QtAddDialogs(QWidget* owner) : m_owner(owner) {}
    // ShowOpenFileDialog: the filters with the first selected, the chosen files must exist, no
    // initial folder. More names than fit into 5000 characters count as cancelled.
    QString showOpenFileDialog(const QList<FileFilter>& filters, const QString& title,
                               bool multiSelect) override;
    // BrowseForFolder: folders only; "" when cancelled.
    QString browseForFolder(const QString& instruction, bool newDialogStyle) override;

private:
    QPointer<QWidget> m_owner;
};

class QtMessageSink : public MessageSink {
public:
    explicit QtMessageSink(QWidget* owner) : m_owner(owner) {}
    void showMessage(const QString& text, MessageIcon icon) override;

private:
    QPointer<QWidget> m_owner;
};

} // namespace sw::filelist
