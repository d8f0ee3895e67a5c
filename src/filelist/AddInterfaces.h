#pragma once
// What adding files needs from the window: dialogs that return the chosen files, and message
// boxes. Kept behind interfaces so the adding rules run (and are tested) without any window.
#include "filelist/AddRules.h"

#include <QList>
#include <QString>

namespace sw::filelist {

// The application's title, shown on every message box.
inline constexpr char kAppTitle[] = "Sonwright";

enum class MessageIcon { Exclamation, Critical };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // A message box with an OK button and the application's title.
    virtual void showMessage(const QString& text, MessageIcon icon) = 0;
};

class AddDialogs {
public:
    virtual ~AddDialogs() = default;
    // The selection string (AddRules.h) of the chosen files, or "Cancel".
    virtual QString showOpenFileDialog(const QList<FileFilter>& filters, const QString& title,
                                       bool multiSelect) = 0;
    // The chosen folder's path, or an empty string.
    virtual QString browseForFolder(const QString& instruction, bool newDialogStyle) = 0;
};

} // namespace sw::filelist
