/*
 * Works out one output path per row before anything is written. plan() settles the folder, builds
 * the name below it from the source's path or from the pattern filled with tag values, then tries
 * the numbered candidates until one is free. Names given out are kept as keys that later calls
 * compare against, so the order of rows decides which one gets the plain name. planOutputs() runs
 * a single planner over a whole list.
 */
#include "naming/OutputPlan.h"

#include "naming/NameCleaning.h"
#include "naming/SourceNames.h"
#include "settings/FormatRegistry.h"
#include "tags/TagReader.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>

namespace sw::naming {

namespace {

bool entryExists(const QString& path)
{
    // lstat looks at the entry itself, so a symbolic link whose target is gone still counts as a
    // name in use.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString yearOf(const QString& date)
{
    // Four digits with no digit on either side: "2004-05-12" gives "2004", but "20040512" is one
    // run of eight and gives an empty year.
    static const QRegularExpression year(QStringLiteral("(?<!\\d)(\\d{4})(?!\\d)"));
    const auto match = year.match(date);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The kept tree's folders, each cleaned as a value, without the closing '/'.
QString cleanFolderValue(const QString& tree)
{
    QStringList parts;
    // Cleaned part by part because a cleaned value holds no '/'; a part that cleans to nothing is
    // dropped, so no "A//B" arises.
    for (const QString& part : tree.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString clean = cleanValue(part);
        if (!clean.isEmpty())
            parts << clean;
    }
    return parts.join(QLatin1Char('/'));
}

} // namespace

FieldValues fieldValuesOf(const QString& input, const QString& treeRoot, const tags::TagRecord& tags,
                          const QString& formatId)
{
    using tags::Field;
    FieldValues v;
    const QString namingInput = namingInputOf(input);
    v[PatternField::FileName] = cleanValue(outputBaseName(namingInput));
    v[PatternField::Title] = cleanValue(tags.value(Field::Title));
    // Tested after cleaning, so a title that cleans to nothing falls back too; the file name must
    // be set before this.
    if (v[PatternField::Title].isEmpty())
        v[PatternField::Title] = v[PatternField::FileName];
    v[PatternField::Artist] = cleanValue(tags.value(Field::Artist));
    v[PatternField::Album] = cleanValue(tags.value(Field::Album));
    v[PatternField::AlbumArtist] = cleanValue(tags.value(Field::AlbumArtist));
    v[PatternField::Track] = cleanValue(tags.value(Field::TrackNumber));
    v[PatternField::TrackTotal] = cleanValue(tags.value(Field::TrackTotal));
    v[PatternField::Disc] = cleanValue(tags.value(Field::DiscNumber));
    v[PatternField::DiscTotal] = cleanValue(tags.value(Field::DiscTotal));
    v[PatternField::Date] = cleanValue(tags.value(Field::Date));
    v[PatternField::Year] = yearOf(v[PatternField::Date]);
    v[PatternField::Genre] = cleanValue(tags.value(Field::Genre));
    v[PatternField::Composer] = cleanValue(tags.value(Field::Composer));
    v[PatternField::Folder] = cleanFolderValue(treeFolderOf(namingInput, treeRoot));
    v[PatternField::Format] = cleanValue(formatId);
    return v;
}

// Keys of the names given out so far, as key() spells them. A copied planner shares this set with
// the one it was copied from.
struct OutputPlanner::KeySet {
    QSet<QString> keys;
};

OutputPlanner::OutputPlanner(const settings::OutputOptions& options, PlanEnvironment environment)
    : m_options(options), m_env(std::move(environment)), m_planned(std::make_shared<KeySet>())
{
    if (!m_env.readTags) {
        m_env.readTags = [](const QString& input) {
            tags::TagNotes notes;
            return tags::readTags(input, notes);
        };
    }
    if (!m_env.fileSystemType)
        m_env.fileSystemType = fileSystemTypeOf;
    if (!m_env.exists)
        m_env.exists = entryExists;
    // An unknown format index leaves the extension empty, and plan() then returns an empty result
    // for every row.
    if (const settings::OutputFormat* format = settings::formatAt(options.optFileFormat)) {
        m_extension = QString::fromLatin1(format->extension);
        m_formatId = QString::fromLatin1(format->id);
    }
    if (m_options.chkNameFromTags)
        m_pattern = NamePattern::parse(m_options.txtNamePattern, &m_check);
}

QString OutputPlanner::key(const QString& path, bool safe) const
{
    // The file systems that want safe names do not tell "A" from "a".
    return safe ? path.toCaseFolded() : path;
}

bool OutputPlanner::taken(const QString& path, bool safe) const
{
    // The hidden temporary name counts too: while "/out/.song.wav.part" exists, "/out/song.wav" is
    // passed over even if it is not there yet.
    return m_planned->keys.contains(key(path, safe)) || m_env.exists(path) || m_env.exists(partPathOf(path));
}

bool OutputPlanner::isPlanned(const QString& output) const
{
    // The caller does not say whether the name was planned with safe names, so both spellings a
    // key can have are looked up.
    return m_planned->keys.contains(output) || m_planned->keys.contains(output.toCaseFolded());
}

PlannedOutput OutputPlanner::plan(const PlanRow& row)
{
    PlannedOutput planned;
    if (!valid() || m_extension.isEmpty())
        return planned;
    const QString namingInput = namingInputOf(row.input);
    QString folder = m_options.optSameFolder ? folderOf(namingInput) : m_options.txtOutPath;
    if (folder.isEmpty()) {
        planned.folderFailed = true;
        return planned;
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    planned.folder = folder;

    if (!m_options.chkNameFromTags) {
        const QString tree = !m_options.optSameFolder && m_options.chkKeepFolderStructure
                                 ? treeFolderOf(namingInput, row.treeRoot)
                                 : QString();
        planned.relativeName = tree + outputBaseName(namingInput);
    } else {
        bool safe = m_options.chkSafeNames;
        // Unless safe names were asked for, the folder's file system decides; its type is asked
        // once per folder and kept.
        if (!safe) {
            auto it = std::find_if(m_safeCache.begin(), m_safeCache.end(),
                                   [&](const auto& entry) { return entry.first == folder; });
            if (it == m_safeCache.end()) {
                m_safeCache.emplace_back(folder, m_env.fileSystemType(folder));
                it = m_safeCache.end() - 1;
            }
            safe = needsSafeNames(it->second);
        }
        planned.safeNames = safe;
        const tags::TagRecord tags = row.tags ? *row.tags : m_env.readTags(row.input);
        const FieldValues values = fieldValuesOf(row.input, row.treeRoot, tags, m_formatId);
        // split() gives at least one part even for an empty text, so back() is valid. In
        // "Artist/Album/03 - Title" the first two are folders, the last is the file.
        const QStringList parts = m_pattern.expand(values).split(QLatin1Char('/'));
        QStringList clean;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            clean << cleanFolderPart(parts.at(i), safe);
        clean << cleanFilePart(parts.back(), m_extension, safe, values[PatternField::FileName]);
        planned.relativeName = clean.join(QLatin1Char('/'));
    }

    const QString base = folder + planned.relativeName;
    // Candidate 2 + n carries the number n, so a maxNumber of 10000 ends at index 10002. An empty
    // candidate is index 1 of a base that already ends in "_Converted".
    for (int index = 0; index <= m_env.maxNumber + 2; ++index) {
        const QString candidate = candidateName(base, m_extension, index);
        if (candidate.isEmpty())
            continue;
        if (!taken(candidate, planned.safeNames)) {
            planned.output = candidate;
            planned.candidate = index;
            planned.conflict = index > 0;
            m_planned->keys.insert(key(candidate, planned.safeNames));
            return planned;
        }
    }
    planned.conflict = true;  // every name is taken
    return planned;
}

std::vector<PlannedOutput> planOutputs(const std::vector<PlanRow>& rows, const settings::OutputOptions& options,
                                       const PlanEnvironment& environment)
{
    OutputPlanner planner(options, environment);
    std::vector<PlannedOutput> out;
    out.reserve(rows.size());
    for (const PlanRow& row : rows)
        out.push_back(planner.plan(row));
    return out;
}

} // namespace sw::naming
