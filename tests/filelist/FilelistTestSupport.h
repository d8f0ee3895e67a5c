/*
 * Lets the file-list code run without a window: messages it shows are stored, and dialogs it opens
 * are answered from preset strings. A test hands these objects to the code under test, presets the
 * answers, then reads the recorded messages and arguments after the call. The id matching depends
 * on the built-in wording. The file helpers report failure by false or a null string, so callers
 * have to check the result.
 */
#pragma once
// Shared by the file-list tests: capturing message boxes, scripted dialogs, test files.
#include "common/TestUtil.h"
#include "filelist/AddInterfaces.h"
#include "lang/MessageTable.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace fltest {

struct Message {
    QString text;
    sw::filelist::MessageIcon icon;
};

class CapturedMessages : public sw::filelist::MessageSink {
public:
    void showMessage(const QString& text, sw::filelist::MessageIcon icon) override
    {
        messages.push_back({text, icon});
    }
    // Message ids are recovered from the start of the text, so the sink has to receive the default
    // wording, as defaultsOnly gives. Order and repeats are kept, and unmatched text passes
    // through whole, so it shows up in a failed comparison.
    QStringList ids() const
    {
        QStringList out;
        for (const auto& m : messages) {
            if (m.text.startsWith("Some files are not supported"))
                out << "30001";
            else if (m.text.startsWith("An error occured while Adding File"))
                out << "30002";
            else if (m.text.startsWith("Selected Folder is empty."))
                out << "30003";
            else
                out << m.text;
        }
        return out;
    }
    std::vector<Message> messages;
};

class ScriptedDialogs : public sw::filelist::AddDialogs {
public:
    QString showOpenFileDialog(const QList<sw::filelist::FileFilter>& filters, const QString& title,
                               bool multiSelect) override
    {
        lastFilters = filters;
        lastTitle = title;
        lastMulti = multiSelect;
        ++openCalls;
        return openAnswer;
    }
    QString browseForFolder(const QString& instruction, bool newStyle) override
    {
        lastInstruction = instruction;
        lastNewStyle = newStyle;
        return folderAnswer;
    }
    // The same word joinSelection gives for an empty selection, so an unscripted open dialog acts
    // as dismissed.
    QString openAnswer = "Cancel";
    QString folderAnswer;
    QList<sw::filelist::FileFilter> lastFilters;
    QString lastTitle;
    QString lastInstruction;
    bool lastMulti = false;
    bool lastNewStyle = true;
    int openCalls = 0;
};

inline QString defaultsOnly(int id) { return sw::lang::defaultText(id); }

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // A short write or -1 differs from the size and gives false; WriteOnly has already emptied an
    // existing file.
    return f.write(bytes) == bytes.size();
}

// A file whose name is the raw bytes `name` (not necessarily UTF-8) inside `dir`; returns the
// path as the program sees it.
inline QString makeRawNamedFile(const QString& dir, const QByteArray& name, const QByteArray& data)
{
    // Raw bytes go straight to open(), because passing the name through a QString could change
    // bytes that are not UTF-8.
    const QByteArray full = QFile::encodeName(dir) + "/" + name;
    const int fd = ::open(full.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0)
        return {};
    const ssize_t n = ::write(fd, data.constData(), static_cast<size_t>(data.size()));
    ::close(fd);
    return n == data.size() ? QFile::decodeName(full) : QString();
}

// A WAV file of `seconds` of a 440 Hz tone made by ffmpeg.
inline bool makeWav(const QString& path, double seconds, int rate = 8000, int channels = 1)
{
    return testutil::makeAudio(path, QString("sine=frequency=440:duration=%1:sample_rate=%2")
                                         .arg(seconds, 0, 'f', 3).arg(rate),
                               {"-ac", QString::number(channels)});
}

} // namespace fltest
