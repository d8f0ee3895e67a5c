/*
 * Reads folders with the POSIX directory calls and returns names or full paths in natural order.
 * walkFolder() drives a Walker, which calls listOne() for one folder at a time, appends its files
 * and then descends into its sub-folders; the flat listings call listOne() directly. listOne()
 * sorts through sortNaturally(), which shares sortKey() and naturalCompare() with naturalLess(),
 * so both give the same order.
 */
#include "filelist/FolderListing.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace sw::filelist {
namespace {

// ASCII digits only, because naturalCompare() strips '0' and compares digit characters directly,
// which digits of other scripts would upset.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// What names are compared by: letter case and accents left out ("Ålborg" sorts with "Alborg").
QString sortKey(const QString& name)
{
    bool plain = true;
    for (const QChar c : name) {
        if (c.unicode() >= 0x80) {
            plain = false;
            break;
        }
    }
    // Pure ASCII has no accents to remove, so the decomposition is skipped.
    if (plain)
        return name.toCaseFolded();
    const QString decomposed = name.normalized(QString::NormalizationForm_D);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        // Decomposition has split "Å" into "A" and a combining ring; dropping the ring leaves "A".
        if (c.category() != QChar::Mark_NonSpacing)
            key += c;
    }
    return key.toCaseFolded();
}

// <0, 0, >0 in natural order of two sort keys.
int naturalCompare(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            // Compare values without converting: leading zeros off, then length, then digits.
            qsizetype si = i;
            qsizetype sj = j;
            // The last digit is kept even when it is a zero, so "000" becomes "0" and not an empty
            // run.
            while (si + 1 < ei && a[si] == QLatin1Char('0'))
                ++si;
            while (sj + 1 < ej && b[sj] == QLatin1Char('0'))
                ++sj;
            // Without leading zeros the longer run is the larger number: "010" against "9" leaves
            // two digits against one, so 10 sorts after 9. With no integer to overflow, runs may
            // be of any length.
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            for (qsizetype k = 0; k < ei - si; ++k) {
                if (a[si + k] != b[sj + k])
                    return a[si + k] < b[sj + k] ? -1 : 1;
            }
            // Equal values such as "07" and "7" may differ in length, so each index jumps to the
            // end of its own run.
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i];
        const QChar cb = b[j];
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

struct Listing {
    QStringList files;
    QStringList folders;
    bool readable = true;
};

// One folder's entries. Links are followed to see what they point to; special files and broken
// links are left out.
Listing listOne(const QString& folder, bool wantFolders)
{
    Listing out;
    const QByteArray native = QFile::encodeName(folder);
    DIR* dir = ::opendir(native.constData());
    if (!dir) {
        out.readable = false;
        return out;
    }
    QByteArray base = native;
    if (!base.endsWith('/'))
        base += '/';
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        unsigned char type = e->d_type;
        // Some file systems report no type, and a link reports only that it is a link; stat()
        // settles both by looking at the target.
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat st {};
            if (::stat((base + name).constData(), &st) != 0)
                continue;
            // Pipes, devices and sockets become DT_UNKNOWN, which neither branch below takes.
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_REG)
            out.files << QFile::decodeName(name);
        else if (type == DT_DIR && wantFolders)
            out.folders << QFile::decodeName(name);
    }
    ::closedir(dir);
    sortNaturally(out.files);
    sortNaturally(out.folders);
    return out;
}

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Holds the state of one walk: the visited folders and the result grow across the recursive calls,
// so an instance serves a single walk.
class Walker {
public:
    Walker(bool recursive, const std::atomic<bool>* cancel) : m_recursive(recursive), m_cancel(cancel) {}

    void walk(const QString& folder, bool top)
    {
        // Files gathered before the cancel stay in the result. Callers further up still go through
        // their remaining sub-folders, but each of those calls ends here while the flag stays set.
        if (m_cancel && m_cancel->load()) {
            m_result.cancelled = true;
            return;
        }
        struct stat st {};
        // Device and inode identify a folder whatever path led to it.
        if (::stat(QFile::encodeName(folder).constData(), &st) == 0) {
            // A folder reached a second time (through a link) is not walked again.
            if (!m_visited.insert({st.st_dev, st.st_ino}).second)
                return;
        }
        const Listing listing = listOne(folder, m_recursive);
        if (!listing.readable) {
            if (top)
                m_result.topUnreadable = true;
            else
                ++m_result.unreadableFolders;
            return;
        }
        for (const QString& name : listing.files)
            m_result.files << joined(folder, name);
        for (const QString& name : listing.folders)
            walk(joined(folder, name), false);
    }

    FolderWalk take() { return std::move(m_result); }

private:
    bool m_recursive;
    const std::atomic<bool>* m_cancel;
    std::set<std::pair<dev_t, ino_t>> m_visited;
    FolderWalk m_result;
};

} // namespace

bool naturalLess(const QString& a, const QString& b)
{
    const int c = naturalCompare(sortKey(a), sortKey(b));
    return c != 0 ? c < 0 : a < b;
}

void sortNaturally(QStringList& names)
{
    // Each key is made once, not once per comparison.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(static_cast<std::size_t>(names.size()));
    // std::move is only a cast here: the key is built from n before the pair's constructor empties
    // it.
    for (QString& n : names)
        keyed.emplace_back(sortKey(n), std::move(n));
    std::sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
        const int c = naturalCompare(x.first, y.first);
        return c != 0 ? c < 0 : x.second < y.second;
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[static_cast<std::size_t>(i)].second);
}

QStringList listFolderFileNames(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    return listOne(folder, false).files;
}

QString ListFolderFiles(const QString& folder)
{
    QString list;
    for (const QString& name : listFolderFileNames(folder))
        list += QLatin1Char('*') + name;
    return list;
}

FolderWalk walkFolder(const QString& folder, bool recursive, const std::atomic<bool>* cancel)
{
    Walker walker(recursive, cancel);
    // An empty path counts as an unreadable top folder, and the disk is not touched.
    if (folder.isEmpty()) {
        FolderWalk none;
        none.topUnreadable = true;
        return none;
    }
    walker.walk(folder, true);
    return walker.take();
}

} // namespace sw::filelist
