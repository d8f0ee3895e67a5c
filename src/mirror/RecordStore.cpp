/*
 * Keeps an output's record in an extended attribute on the output and falls back to a text index
 * in its folder where attributes are not supported. Storing tries the attribute first: success
 * clears any leftover index line, lack of support writes one. Reading asks in the same order and
 * serves indexes from a cache guarded by the mutex. An index change goes through updateIndex(),
 * which takes the mutex and a lock on the folder, loads the index afresh, replaces the file and
 * then refreshes the cache.
 */
#include "mirror/RecordStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace sw::mirror {

namespace {

const QByteArray kIndexHeader = "sonwright-index 1";
constexpr ssize_t kMaxAttribute = 4096;

bool noXattrError(int error)
{
    // Errors that mean "no attributes here". Others, such as a full disk or a missing permission,
    // count as a failed store and do not lead to the index.
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

QString folderPath(const QString& output)
{
    return QFileInfo(output).absolutePath();
}

qint64 sizeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return st.st_size;
}

// An exclusive lock on the folder for the time of an index's read-modify-write (flock works on
// a directory's descriptor, so no lock file is left in the user's folder).
class FolderLock {
public:
    // O_CLOEXEC matters for the lock too: a started program that inherited the descriptor would
    // keep the folder locked after this object is gone.
    explicit FolderLock(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);  // releases the lock
    }
    // A copy would close the same descriptor a second time and release the lock early.
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
};

} // namespace

void RecordStore::setDamageHandler(std::function<void(const QString&, const QString&)> handler)
{
    std::lock_guard lock(m_mutex);
    m_damaged = std::move(handler);
}

RecordStore::Placed RecordStore::putOnFile(const QString& file, const OutputRecord& record)
{
    if (m_noXattrs)
        return Placed::NeedsIndex;
    const QByteArray value = record.toText();
    // Flags 0 creates the attribute or replaces the one already there, so storing twice is fine.
    if (::setxattr(QFile::encodeName(file).constData(), kRecordAttribute, value.constData(), size_t(value.size()), 0)
        == 0)
        return Placed::OnFile;
    return noXattrError(errno) ? Placed::NeedsIndex : Placed::Failed;
}

bool RecordStore::storeInIndex(const QString& output, const OutputRecord& record)
{
    return updateIndex(output, record);
}

bool RecordStore::store(const QString& output, const OutputRecord& record)
{
    switch (putOnFile(output, record)) {
    case Placed::OnFile:
        // A line an earlier run left in the index (written without attributes) must not
        // outlive the attribute that now says more.
        forgetInIndex(output);
        return true;
    case Placed::NeedsIndex: return storeInIndex(output, record);
    case Placed::Failed: return false;
    }
    return false;
}

std::optional<OutputRecord> RecordStore::read(const QString& output)
{
    if (!m_noXattrs) {
        char buffer[kMaxAttribute];
        const ssize_t n = ::getxattr(QFile::encodeName(output).constData(), kRecordAttribute, buffer, sizeof buffer);
        // An attribute with content decides alone: if its text does not parse, the answer is no
        // record and the index is not asked. A missing, empty or unsupported attribute, or one
        // above kMaxAttribute bytes, falls through to the index.
        if (n > 0)
            return OutputRecord::fromText(QByteArray(buffer, n));
        if (n < 0 && errno == ENOENT)
            return std::nullopt;  // no such file
    }
    const QString folder = folderPath(output);
    // Held to the end, because an insert by another thread could invalidate the iterators into
    // m_indexes used below.
    std::lock_guard lock(m_mutex);
    auto cached = m_indexes.find(folder);
    if (cached == m_indexes.end()) {
        // Most output folders have no index at all: one look and nothing is kept.
        if (!QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(kIndexFileName)))
            return std::nullopt;
        // No folder lock is needed to read: writeIndex() swaps in a finished file, so this sees
        // the old index or the new one, not half of one.
        cached = m_indexes.insert(folder, loadIndex(folder));
    }
    const auto entry = cached->constFind(QFileInfo(output).fileName());
    // A line written for 5000 bytes says nothing about a file that now has 5200. A change that
    // keeps the size is not noticed here.
    if (entry == cached->cend() || entry->outputSize != sizeOf(output))
        return std::nullopt;
    return entry->record;
}

void RecordStore::forgetInIndex(const QString& output)
{
    const QString folder = folderPath(output);
    {
        // This scope ends before updateIndex(), which locks the same non-recursive mutex and would
        // otherwise deadlock.
        std::lock_guard lock(m_mutex);
        const auto cached = m_indexes.constFind(folder);
        // Work is needed when the cached index has the name, or when nothing is cached but an
        // index file exists. Leaving early otherwise avoids creating an index that holds only its
        // header.
        const bool known = cached != m_indexes.cend() && cached->contains(QFileInfo(output).fileName());
        if (!known && (cached != m_indexes.cend()
                       || !QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(kIndexFileName))))
            return;
    }
    updateIndex(output, std::nullopt);
}

RecordStore::Index RecordStore::loadIndex(const QString& folder)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(kIndexFileName);
    QFile file(path);
    Index index;
    if (!file.open(QIODevice::ReadOnly))
        return index;
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    // An empty file has no header line either, so it counts as damaged.
    bool damaged = lines.isEmpty() || lines.first() != kIndexHeader;
    for (qsizetype i = 1; i < lines.size() && !damaged; ++i) {
        const QByteArray& line = lines.at(i);
        if (line.isEmpty())
            continue;
        // In "a%20b.mp3 5000 rest" the blanks are at 9 and 14: the name is the first 9 characters,
        // the size "5000". The record is everything after the second blank, so it may contain
        // blanks itself.
        const qsizetype first = line.indexOf(' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        bool sizeOk = false;
        const qint64 outputSize = second < 0 ? -1 : line.mid(first + 1, second - first - 1).toLongLong(&sizeOk);
        const auto record = second < 0 ? std::nullopt : OutputRecord::fromText(line.mid(second + 1));
        const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(line.left(std::max<qsizetype>(first, 0))));
        // One bad line condemns the whole index. A name with '/' could not belong to a file
        // directly in this folder.
        if (!record || !sizeOk || name.isEmpty() || name.contains(QLatin1Char('/'))) {
            damaged = true;
            break;
        }
        index.insert(name, {outputSize, *record});
    }
    if (!damaged)
        return index;
    const QString aside = folder + QLatin1Char('/') + QLatin1String(kDamagedIndexFileName);
    ::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData());
    // Callers hold m_mutex here, so the handler must not call back into a method of this store
    // that locks it.
    if (m_damaged)
        m_damaged(path, aside);
    return {};
}

bool RecordStore::writeIndex(const QString& folder, const Index& index)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(kIndexFileName);
    QByteArray text = kIndexHeader + '\n';
    for (auto it = index.cbegin(); it != index.cend(); ++it)
        text += it.key().toUtf8().toPercentEncoding() + ' ' + QByteArray::number(it->outputSize) + ' '
                + it->record.toText() + '\n';
    // In the same folder, so that the rename stays within one file system. The fixed name relies
    // on the folder lock held by updateIndex().
    const QByteArray temp = QFile::encodeName(path + QStringLiteral(".tmp"));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Synced before the rename, so that a crash does not leave the index's name on incomplete
    // content.
    bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    // close() stands first so that the descriptor is closed even when writing failed.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

bool RecordStore::updateIndex(const QString& output, const std::optional<OutputRecord>& record)
{
    const QString folder = folderPath(output);
    const QString name = QFileInfo(output).fileName();
    std::lock_guard lock(m_mutex);
    FolderLock folderLock(folder);
    // Read again under the lock: another run may have added its lines since.
    Index index = loadIndex(folder);
    if (record) {
        const qint64 size = sizeOf(output);
        if (size < 0)
            return false;
        index.insert(name, {size, *record});
    } else {
        index.remove(name);
    }
    const bool ok = writeIndex(folder, index);
    m_indexes.insert(folder, index);
    return ok;
}

} // namespace sw::mirror
