/*
 * Cuts and rebuilds paths as text for the naming code: base name, kept tree, hidden temporary name
 * and numbered candidates. The results depend on the strings alone, except that namingInputOf()
 * asks the disk whether a track's container is a file and folderOf() may need the current folder.
 * The planner passes a row's path through namingInputOf() first, so the other functions see a cue
 * track as a file beside its sheet.
 */
#include "naming/SourceNames.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace sw::naming {

QString outputBaseName(const QString& filePath)
{
    const QString name = filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.left(dot) : name;
}

QString treeFolderOf(const QString& filePath, const QString& treeRoot)
{
    if (treeRoot.isEmpty())
        return {};
    QString root = treeRoot;
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // The closing slash keeps "/music2/a.wav" from counting as inside "/music"; the root "/"
    // already ends with one.
    const QString prefix = root == QLatin1String("/") ? root : root + QLatin1Char('/');
    if (!filePath.startsWith(prefix))
        return {};
    const QString name = root.mid(root.lastIndexOf(QLatin1Char('/')) + 1);
    const QString rest = filePath.mid(prefix.size());
    // With the root "/music", "/music/A/b.wav" leaves "A/b.wav" here and the result is "music/A/".
    const int slash = rest.lastIndexOf(QLatin1Char('/'));
    QString out = name.isEmpty() ? QString() : name + QLatin1Char('/');
    if (slash > 0)
        out += rest.left(slash + 1);
    return out;
}

QString partPathOf(const QString& outputPath)
{
    const int slash = outputPath.lastIndexOf(QLatin1Char('/'));
    return outputPath.left(slash + 1) + QLatin1Char('.') + outputPath.mid(slash + 1) + QStringLiteral(".part");
}

QString outputPathOfPart(const QString& partPath)
{
    const int slash = partPath.lastIndexOf(QLatin1Char('/'));
    const QString name = partPath.mid(slash + 1);
    // The leading dot and ".part" take six characters, so a shorter or equal name has no output
    // name between them.
    if (name.size() <= 6 || !name.startsWith(QLatin1Char('.')) || !name.endsWith(QStringLiteral(".part")))
        return partPath;
    return partPath.left(slash + 1) + name.mid(1, name.size() - 6);
}

QString folderOf(const QString& filePath)
{
    const int slash = filePath.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QDir::currentPath() + QLatin1Char('/');
    return filePath.left(slash + 1);
}

QString namingInputOf(const QString& filePath)
{
    // "<album.cue>/Track03.cda": a track of a single-file album (or of a disc image) is named as
    // if it lay beside its cue sheet, "album - Track03", so albums sharing a folder stay apart.
    const int slash = filePath.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0 || !filePath.endsWith(QLatin1String(".cda"), Qt::CaseInsensitive))
        return filePath;
    const QString container = filePath.left(slash);
    struct stat st {};
    // A real folder that happens to be called "album.cue" fails this test, and its files keep
    // their own names.
    if (::stat(QFile::encodeName(container).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return filePath;
    return folderOf(container) + outputBaseName(container) + QStringLiteral(" - ") + filePath.mid(slash + 1);
}

} // namespace sw::naming

namespace sw::naming {

QString candidateName(const QString& base, const QString& extension, int index)
{
    static const QString suffix = QStringLiteral("_Converted");
    const QString ext = QLatin1Char('.') + extension;
    if (index == 0)
        return base + ext;
    const bool converted = base.endsWith(suffix);
    // A base ending in the suffix does not get it twice; its numbers follow directly, so index 2
    // of "a_Converted" is "a_Converted_0.wav".
    if (index == 1)
        return converted ? QString() : base + suffix + ext;
    return (converted ? base : base + suffix) + QLatin1Char('_') + QString::number(index - 2) + ext;
}

} // namespace sw::naming
