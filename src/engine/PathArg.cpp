#include "engine/PathArg.h"

#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace sw::engine {

std::string localPath(const void* file, DWORD flags)
{
    if (!file)
        return {};
    if (flags & BASS_UNICODE) {
        const QString text = QString::fromUtf16(static_cast<const char16_t*>(file));
        const QByteArray bytes = QFile::encodeName(text);
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    return std::string(static_cast<const char*>(file));
}

PathKind pathKind(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return PathKind::Missing;
    if (S_ISDIR(st.st_mode))
        return PathKind::Directory;
    // Named pipes, devices and sockets are no media files: opening a pipe blocks until a writer
    // comes, and a device can be read for ever.
    if (!S_ISREG(st.st_mode))
        return PathKind::Unreadable;
    if (::access(path.c_str(), R_OK) != 0)
        return PathKind::Unreadable;
    return PathKind::File;
}

} // namespace sw::engine
