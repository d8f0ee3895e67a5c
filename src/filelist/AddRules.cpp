/*
 * Turns user-chosen paths into a form the list accepts and decides which extensions may enter it.
 * A path is normalised, its extension is cut off and tested first against the classic string and
 * then against a set of later types. The same later types feed the dialog filters, so the chooser
 * and the test draw on the same tables. joinSelection and splitSelection are a pair: one packs
 * chosen files into a single NUL-separated string and the other unpacks it. Apart from one set
 * filled on first use, the functions keep no state.
 */
#include "filelist/AddRules.h"

#include "engine/ModuleMusic.h"
#include "lang/MessageTable.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace sw::filelist {

// The returned function asks lang::caption at each call, so no text is fetched or kept here.
CaptionLookup defaultCaptionLookup()
{
    return [](int id) { return lang::caption(id); };
}

QString normalisePath(const QString& path)
{
    // A leading "//" exempts the whole path, so "//host//a" keeps both pairs, while
    // "/music//a.wav" becomes "/music/a.wav".
    if (path.startsWith(QLatin1String("//")))
        return path;
    // QString::replace edits in place, so the work is done on a copy of the const argument.
    QString out = path;
    out.replace(QLatin1String("//"), QLatin1String("/"));
    return out;
}

QString extensionOf(const QString& path)
{
    // Cutting to the last component first keeps a dot in a folder name out of the result:
    // "/a.b/song" gives an empty extension, not "b/song". Without a slash lastIndexOf gives -1, so
    // the name starts at 0 and is the whole string.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

namespace {

// The later types as whole extensions, lower case; filled once, read from any thread.
const QSet<QString>& laterExtensions()
{
    // A function-local static is initialised once even when several probe threads arrive together.
    // Entries go in as they are written, and isSupportedExtension looks them up in lower case, so
    // a new table entry with a capital would not match.
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char* e : kLaterAudioExtensions)
            s.insert(QString::fromLatin1(e));
        for (const char* e : kLaterVideoExtensions)
            s.insert(QString::fromLatin1(e));
        for (const std::string& e : engine::moduleExtensions())
            s.insert(QString::fromStdString(e));
        return s;
    }();
    return set;
}

// "*.a;*.b" of a list of extensions.
QString patternOf(const QStringList& extensions)
{
    // An empty list gives an empty string, and {"a", "b"} gives "*.a;*.b" with no separator at the
    // end. Callers put their own ";" in front.
    QStringList out;
    for (const QString& e : extensions)
        out << QStringLiteral("*.") + e;
    return out.join(QLatin1Char(';'));
}

QStringList laterAudioPatterns()
{
    QStringList list;
    for (const char* e : kLaterAudioExtensions)
        list << QString::fromLatin1(e);
    // Modules the classic filter already names (mod, mo3) are not named twice.
    for (const std::string& e : engine::moduleExtensions()) {
        // The comparison is exact, so it relies on the engine giving these two names in lower
        // case.
        const QString ext = QString::fromStdString(e);
        if (ext != QLatin1String("mod") && ext != QLatin1String("mo3"))
            list << ext;
    }
    return list;
}

QStringList laterVideoPatterns()
{
    QStringList list;
    for (const char* e : kLaterVideoExtensions)
        list << QString::fromLatin1(e);
    return list;
}

} // namespace

bool isSupportedExtension(const QString& extension)
{
    // Without this test an empty extension would search for "." alone, which the classic string
    // contains, and files without an extension would be accepted.
    if (extension.isEmpty())
        return false;
    // Only the front is anchored by the dot, so "fla" passes through ".flac" but "lac" does not.
    // This is the looser test, and the exact set is asked only when it fails.
    if (QString::fromLatin1(kSupportedExtensions)
            .contains(QLatin1Char('.') + extension, Qt::CaseInsensitive))
        return true;
    return laterExtensions().contains(extension.toLower());
}

bool isCdTrackPath(const QString& path)
{
    // No dot is required, and a path shorter than three characters is compared whole, which cannot
    // match.
    return path.right(3).compare(QLatin1String("cda"), Qt::CaseInsensitive) == 0;
}

QList<FileFilter> audioFilters(const CaptionLookup& caption)
{
    // The classic patterns end in ";" so that the later ones can follow directly. WavPack's "*.wv"
    // reaches this first entry through the later types.
    return {
        {caption(lang::msg::AudioFilterAll),
         "*.cda;*.wav;*.wma;*.mp1;*.mp2;*.mp3;*.mp4;*.ogg;*.aac;*.alac;*.flac;*.ac3;*.spx;*.mpc;"
         "*.tta;*.ape;*.ofr;*.midi;*.adx;*.mod;*.mo3;" + patternOf(laterAudioPatterns())},
        {caption(lang::msg::AudioFilterCommon) + "(*.wav,*.wma,*.mp3,*.ogg)", "*.wav;*.wma;*.mp3;*.ogg"},
        {"MPEG Files(.mp1,*.mp2,*.mp3,*.mp4)", "*.mp1;*.mp2;*.mp3;*.mp4"},
        {"CD Audio Tracks(*.cda)", "*.cda"},
        {"Windows Media Audio Files(*.wma)", "*.wma"},
        {"Ogg Vorbis Files(*.ogg)", "*.ogg"},
        {"MOD Files(*.mod)", "*.mod"},
        {"MO3 Files(*.mo3)", "*.mo3"},
        {"Apple Lossless Audio Codec Files(*.alac)", "*.alac"},
        {"Advanced Audio Coding Files(*.aac)", "*.aac"},
        {"Dolby Digital Files(*.ac3)", "*.ac3"},
        {"Monkey's Audio Files(*.ape)", "*.ape"},
        {"OptimFROG Files(*.ofr)", "*.ofr"},
        {"Speex Files(*.spx)", "*.spx"},
        {"True Audio Files(*.tta)", "*.tta"},
        {"Free Lossless Audio Codec Files(*.flac)", "*.flac"},
        {"MIDI Files(*.midi)", "*.midi"},
        {"WavPack Encoded Files(*.wv)", "*.wv"},
        {"ADX Files(*.adx)", "*.adx"},
    };
}

QList<FileFilter> videoFilters(const CaptionLookup& caption)
{
    return {
        {caption(lang::msg::VideoFilterAll),
         "*.wmv;*.asf;*.avi;*.mpg;*.mp2;*.mpeg;*.mp4;*.mov;*.dat;" + patternOf(laterVideoPatterns())},
        {"MPEG Files(.mpg,*.mpeg,*.mp2,*.mp4)", "*.mpg;*.mp2;*.mpeg;*.mp4"},
        {"Windows Media Files(*.wmv,*.asf)", "*.wmv;*.asf"},
        {"AVI Files(*.avi)", "*.avi"},
        {"QuickTime Files-Ver2 or less(*.mov)", "*.mov"},
    };
}

QStringList qtNameFilters(const QList<FileFilter>& filters)
{
    QStringList out;
    for (const FileFilter& f : filters) {
        // QFileDialog wants spaces between patterns, so "*.wav;*.wma" becomes "*.wav *.wma". The
        // replacement works on a copy and leaves the filter as it was.
        QString patterns = f.pattern;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // The description may carry its own parentheses; QFileDialog reads the last group.
        out << f.description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out;
}

QString joinSelection(const QStringList& absolutePaths)
{
    if (absolutePaths.isEmpty())
        return QString::fromLatin1(kCancelAnswer);
    QString joined;
    if (absolutePaths.size() == 1) {
        joined = absolutePaths.front();
    } else {
        // The first file decides the folder, and the other names are made relative to it.
        // "/m/a.wav" and "/m/b.wav" become "/m", "a.wav" and "b.wav" with a NUL between them. A
        // file from elsewhere would get a "../" name.
        const QString folder = QFileInfo(absolutePaths.front()).absolutePath();
        const QDir dir(folder);
        joined = folder;
        for (const QString& p : absolutePaths)
            joined += QChar(0) + dir.relativeFilePath(p);
    }
    // The NULs and the folder count towards the limit, and exactly kMaxSelectionChars still
    // passes. The caller cannot tell this answer from a dialog closed without a choice.
    if (joined.size() > kMaxSelectionChars)
        return QString::fromLatin1(kCancelAnswer);
    return joined;
}

QStringList splitSelection(const QString& selection)
{
    // A string without a NUL gives one piece, which is returned as a full path; an empty string
    // gives one empty piece.
    const QStringList pieces = selection.split(QChar(0));
    if (pieces.size() < 2)
        return pieces;
    QStringList paths;
    // Piece 0 is the folder, so names start at 1. A NUL left at the end would give an empty name
    // and so the folder itself with a "/" behind it.
    for (qsizetype i = 1; i < pieces.size(); ++i)
        paths << joinFolderAndName(pieces.front(), pieces[i]);
    return paths;
}

QString joinFolderAndName(const QString& folder, const QString& name)
{
    // For the root folder, "/" and "a.wav" give "/a.wav" rather than "//a.wav", which
    // normalisePath would leave alone.
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

} // namespace sw::filelist
