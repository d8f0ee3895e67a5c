/*
 * Carries the output options between an OutputOptions object and text values in one section of the
 * CRegister store. A load fetches each text together with its default, parses it and checks its
 * range; a switch or number that fails keeps what the caller's object already held. Order matters
 * there: the folder options clear each other, and the chosen format must be settled before the
 * additional formats are filtered against it. A save gathers its values into one rewrite, and a
 * restore deletes names and runs the normal load. A new fixed option needs a place in all three.
 */
#include "settings/SettingsStore.h"

#include "settings/FormatRegistry.h"
#include "settings/Register.h"

#include <QDir>
#include <algorithm>
#include <utility>

namespace sw::settings {
namespace {

// CRegister ignores the root it is given, so the other root would reach the same values.
constexpr RegRoot kRoot = RegRoot::LocalMachine;

QString section()
{
    return QString::fromLatin1(kSettingsSection);
}

QString boolText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// Surrounding spaces are allowed, but the rest must be one decimal int: " 7 " gives 7, while
// "7.5", an empty text or a number too large for int gives nullopt.
std::optional<int> parseWhole(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// The store's reads for one load; every value comes with the default the table gives it.
class Reader {
public:
    explicit Reader(const CRegister& reg) : m_reg(reg) {}
    QString text(const char* name, const char* def) const
    {
        // A value stored as empty text also comes back as the default, since REGGetSetting treats
        // it like a missing one.
        return m_reg.REGGetSetting(kRoot, section(), QString::fromLatin1(name),
                                   QString::fromLatin1(def));
    }
    // As long as def itself parses, nullopt means that text was stored but is unreadable; an
    // absent value has already become the default. The option loads leave their field alone in
    // that case.
    std::optional<bool> option(const char* name, const char* def) const
    {
        return parseOptionState(text(name, def));
    }
    std::optional<int> whole(const char* name, const char* def) const
    {
        return parseWhole(text(name, def));
    }

private:
    const CRegister& m_reg;
};

// Option buttons of one group: switching one on switches the others off; switching one off
// leaves the others as they are.
void setOption(bool& target, bool on, std::initializer_list<bool*> siblings)
{
    target = on;
    if (on) {
        for (bool* other : siblings)
            *other = false;
    }
}

void applyOption(const Reader& r, const char* name, const char* def, bool& target,
                 std::initializer_list<bool*> siblings)
{
    if (const auto on = r.option(name, def))
        setOption(target, *on, siblings);
}

// The program's sliders clamp whatever they are given to their range.
void applySlider(const Reader& r, const char* name, const char* def, int& target, int lo, int hi)
{
    // std::clamp needs lo <= hi. With a range of 0 to 10, a stored 25 becomes 10 and a stored -3
    // becomes 0, while text that is no number leaves the target as it was.
    if (const auto v = r.whole(name, def))
        target = std::clamp(*v, lo, hi);
}

// A list takes an index of one of its entries, or -1 for no selection; anything else is refused.
void applyIndex(const Reader& r, const char* name, const char* def, int& target,
                const QStringList& items)
{
    // With three entries, -1 to 2 are accepted and 3 leaves the target unchanged. An empty list
    // still accepts -1.
    if (const auto v = r.whole(name, def); v && *v >= -1 && *v < items.size())
        target = *v;
}

// One stored value of a format into its field. An option switched on switches off the other
// options of the same format.
void applyStored(const Reader& r, const OutputFormat& format, const StoredSetting& setting,
                 OutputOptions& o)
{
    switch (setting.kind) {
    case StoredSetting::Kind::Option:
        if (const auto on = r.option(setting.name, setting.defaultText)) {
            o.*setting.flag = *on;
            // Settings are applied in table order, so when two options of a format are stored as
            // True the later one stays on. Siblings are told apart by their field, not by name, so
            // that the option just set is not cleared.
            if (*on)
                for (const StoredSetting& other : format.settings)
                    if (other.kind == StoredSetting::Kind::Option && other.flag != setting.flag)
                        o.*other.flag = false;
        }
        break;
    case StoredSetting::Kind::Check:
        if (const auto on = r.option(setting.name, setting.defaultText))
            o.*setting.flag = *on;
        break;
    case StoredSetting::Kind::Slider:
        applySlider(r, setting.name, setting.defaultText, o.*setting.number, setting.lo, setting.hi);
        break;
    case StoredSetting::Kind::Index:
        applyIndex(r, setting.name, setting.defaultText, o.*setting.number, setting.items());
        break;
    }
}

QString storedText(const StoredSetting& setting, const OutputOptions& o)
{
    if (setting.kind == StoredSetting::Kind::Option || setting.kind == StoredSetting::Kind::Check)
        return boolText(o.*setting.flag);
    return QString::number(o.*setting.number);
}

} // namespace

std::optional<bool> parseOptionState(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Numbers count as well: "1" and "-1" are on, "0" is off, and "yes" falls through to nullopt.
    if (const auto v = parseWhole(t))
        return *v != 0;
    return std::nullopt;
}

QString defaultOutputFolder()
{
    return QDir::homePath() + QStringLiteral("/Converted Files");
}

OutputOptions defaultOutputOptions()
{
    // The other fields keep the initial values OutputOptions gives them; the folder depends on the
    // user's home and is found at run time.
    OutputOptions o;
    o.txtOutPath = defaultOutputFolder();
    return o;
}

namespace {

void loadSettings(const CRegister& reg, OutputOptions& o, bool writeBack)
{
    const Reader r(reg);
    const QByteArray outDefault = defaultOutputFolder().toUtf8();

    // When both are stored as True, the second call wins: it sets optSameFolder and clears
    // optOtherFolder. With nothing stored, the first sets optOtherFolder and the second, reading
    // False, leaves it on.
    applyOption(r, "optOtherFolder", "True", o.optOtherFolder, {&o.optSameFolder});
    applyOption(r, "optSameFolder", "False", o.optSameFolder, {&o.optOtherFolder});
    o.txtOutPath = r.text("txtOutPath", outDefault.constData());

    // Both exist in the store from the first start on.
    if (writeBack)
        reg.REGSaveSettings(kRoot, section(),
                            {{QStringLiteral("optSameFolder"), boolText(o.optSameFolder)},
                             {QStringLiteral("txtOutPath"), o.txtOutPath}});

    // An index without a format keeps the former choice. This has to come before the list of
    // additional formats, which is compared with the result.
    if (const auto f = r.whole("optFileFormat", "2"); f && formatAt(*f))
        o.optFileFormat = *f;

    for (const OutputFormat& format : outputFormats())
        for (const StoredSetting& setting : format.settings)
            applyStored(r, format, setting, o);

    if (const auto keep = r.option(kKeepStructureValueName, "True"))
        o.chkKeepFolderStructure = *keep;

    // Out-of-range counts are refused, not clamped as sliders are: a stored 20 leaves the count as
    // it was, because the limit is 16.
    if (const auto n = r.whole(kSimultaneousValueName, "1");
        n && *n >= 1 && *n <= kMaxSimultaneousConversions)
        o.simultaneousConversions = *n;
    if (const auto on = r.option(kCopyTagsValueName, "True"))
        o.chkCopyTags = *on;
    if (const auto on = r.option(kDamagedInputErrorValueName, "False"))
        o.chkDamagedInputError = *on;
    if (const auto on = r.option(kNameFromTagsValueName, "False"))
        o.chkNameFromTags = *on;
    // A missing (or empty) stored pattern is the default one.
    o.txtNamePattern = r.text(kNamePatternValueName, OutputOptions{}.txtNamePattern.toUtf8().constData());
    if (const auto on = r.option(kSafeNamesValueName, "False"))
        o.chkSafeNames = *on;
    // These switches share the default False and differ only in name and field, so they run
    // through one loop. The names also have to appear in SaveSettings and RestoreDefaults.
    const std::pair<const char*, bool OutputOptions::*> mirror[] = {
        {kKeepTimesValueName, &OutputOptions::chkKeepTimes},
        {kCopyIfSameFormatValueName, &OutputOptions::chkCopyIfSameFormat},
        {kNeverLossyToLossyValueName, &OutputOptions::chkNeverLossyToLossy},
        {kCoverFilesValueName, &OutputOptions::chkCoverFiles},
        {kPlaylistValueName, &OutputOptions::chkPlaylist},
    };
    for (const auto& [name, field] : mirror)
        if (const auto on = r.option(name, "False"))
            o.*field = *on;
    if (const auto n = r.whole(kReplayGainValueName, "0"); n && *n >= 0 && *n <= 3)
        o.cmbReplayGain = *n;
    if (const auto on = r.option(kReplayGainTruePeakValueName, "False"))
        o.chkReplayGainTruePeak = *on;
    if (const auto policy = existingOutputsOfWord(r.text(kExistingOutputsValueName, "rename")))
        o.existingOutputs = *policy;
    if (const auto on = r.option(kPruneOutputsValueName, "False"))
        o.chkPruneOutputs = *on;
    // The upper bound here and for the next three values is exclusive, and unlike applyIndex these
    // refuse -1 as well as other negative numbers.
    if (const auto n = r.whole(kMaxRateValueName, "0"); n && *n >= 0 && *n < kMaxRateItems)
        o.cmbMaxRate = *n;
    if (const auto n = r.whole(kMaxBitsValueName, "0"); n && *n >= 0 && *n < kMaxBitsItems)
        o.cmbMaxBits = *n;
    if (const auto n = r.whole(kChannelsValueName, "0"); n && *n >= 0 && *n < kChannelsItems)
        o.cmbChannels = *n;
    if (const auto n = r.whole(kNormalizeValueName, "0"); n && *n >= 0 && *n < kNormalizeItems)
        o.cmbNormalize = *n;
    if (const auto n = r.whole(kNormalizeLufsValueName, "-18"); n && *n >= kNormalizeLufsLowest && *n <= kNormalizeLufsHighest)
        o.spnNormalizeLufs = *n;
    const QString sourcesAfter = r.text(kSourcesAfterValueName, "keep");
    // The words are matched exactly, including case and spaces: "Trash" fits neither, so
    // sourcesToTrash keeps its value.
    if (sourcesAfter == QLatin1String("trash") || sourcesAfter == QLatin1String("keep"))
        o.sourcesToTrash = sourcesAfter == QLatin1String("trash");
    // Unknown ids, repeats and the chosen format itself are left out.
    o.alsoFormats.clear();
    // With opus as the chosen format, "mp3, opus,mp3" leaves just mp3: opus equals the choice and
    // the second mp3 is already listed. Since the list was emptied first, an earlier list is
    // replaced even if no id fits.
    for (const QString& id : r.text(kAlsoFormatsValueName, "").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const OutputFormat* format = formatById(id.trimmed());
        if (format && format->index != o.optFileFormat && !o.alsoFormats.contains(format->index))
            o.alsoFormats << format->index;
    }
}

} // namespace

void LoadSettings(const CRegister& reg, OutputOptions& o)
{
    // The write-back stores the state as loaded, so an optSameFolder kept as "1" is rewritten as
    // "True"; a failed write is ignored.
    loadSettings(reg, o, true);
}

void LoadSettingsReadOnly(const CRegister& reg, OutputOptions& o)
{
    loadSettings(reg, o, false);
}

void SaveSettings(const CRegister& reg, const OutputOptions& o)
{
    const auto num = [](int v) { return QString::number(v); };
    QList<std::pair<QString, QString>> values{
        {QStringLiteral("optOtherFolder"), boolText(o.optOtherFolder)},
        {QStringLiteral("optSameFolder"), boolText(o.optSameFolder)},
        {QStringLiteral("txtOutPath"), o.txtOutPath},
    };
    // An index without a format is left out, so the store keeps the choice it already had.
    if (formatAt(o.optFileFormat))
        values.append({QStringLiteral("optFileFormat"), num(o.optFileFormat)});
    for (const OutputFormat& format : outputFormats())
        for (const StoredSetting& setting : format.settings)
            values.append({setting.savedName(), storedText(setting, o)});
    values.append({QString::fromLatin1(kSimultaneousValueName), num(o.simultaneousConversions)});
    values.append({QString::fromLatin1(kKeepStructureValueName), boolText(o.chkKeepFolderStructure)});
    values.append({QString::fromLatin1(kCopyTagsValueName), boolText(o.chkCopyTags)});
    values.append({QString::fromLatin1(kDamagedInputErrorValueName), boolText(o.chkDamagedInputError)});
    values.append({QString::fromLatin1(kNameFromTagsValueName), boolText(o.chkNameFromTags)});
    values.append({QString::fromLatin1(kNamePatternValueName), o.txtNamePattern});
    values.append({QString::fromLatin1(kSafeNamesValueName), boolText(o.chkSafeNames)});
    values.append({QString::fromLatin1(kKeepTimesValueName), boolText(o.chkKeepTimes)});
    values.append({QString::fromLatin1(kCopyIfSameFormatValueName), boolText(o.chkCopyIfSameFormat)});
    values.append({QString::fromLatin1(kNeverLossyToLossyValueName), boolText(o.chkNeverLossyToLossy)});
    values.append({QString::fromLatin1(kCoverFilesValueName), boolText(o.chkCoverFiles)});
    values.append({QString::fromLatin1(kPlaylistValueName), boolText(o.chkPlaylist)});
    values.append({QString::fromLatin1(kReplayGainValueName), num(o.cmbReplayGain)});
    values.append({QString::fromLatin1(kReplayGainTruePeakValueName), boolText(o.chkReplayGainTruePeak)});
    values.append({QString::fromLatin1(kExistingOutputsValueName),
                   QString::fromLatin1(existingOutputsWord(o.existingOutputs))});
    values.append({QString::fromLatin1(kPruneOutputsValueName), boolText(o.chkPruneOutputs)});
    values.append({QString::fromLatin1(kMaxRateValueName), num(o.cmbMaxRate)});
    values.append({QString::fromLatin1(kMaxBitsValueName), num(o.cmbMaxBits)});
    values.append({QString::fromLatin1(kChannelsValueName), num(o.cmbChannels)});
    values.append({QString::fromLatin1(kNormalizeValueName), num(o.cmbNormalize)});
    values.append({QString::fromLatin1(kNormalizeLufsValueName), num(o.spnNormalizeLufs)});
    values.append({QString::fromLatin1(kSourcesAfterValueName),
                   o.sourcesToTrash ? QStringLiteral("trash") : QStringLiteral("keep")});
    // The chosen format and indexes without a format are skipped, matching the filter of the load.
    // With no other formats the text is empty, which a load reads as an empty list.
    QStringList also;
    for (const int index : o.alsoFormats) {
        if (const OutputFormat* format = formatAt(index); format && index != o.optFileFormat)
            also << QString::fromLatin1(format->id);
    }
    values.append({QString::fromLatin1(kAlsoFormatsValueName), also.join(QLatin1Char(','))});
    // One rewrite for all values; a refused value (a path with a line break) is simply not kept.
    reg.REGSaveSettings(kRoot, section(), values);
}

bool LoadIncludeSubfolders(const CRegister& reg)
{
    const Reader r(reg);
    // The default covers a missing value; value_or covers stored text that is neither True, False
    // nor a whole number.
    return r.option(kIncludeSubfoldersValueName, "False").value_or(false);
}

void SaveIncludeSubfolders(const CRegister& reg, bool on)
{
    reg.REGSaveSettings(kRoot, section(), {{QString::fromLatin1(kIncludeSubfoldersValueName), boolText(on)}});
}

void RestoreDefaults(const CRegister& reg, OutputOptions& o)
{
    // Only the output options go: the section also holds values that are not the panel's (the
    // runtime download's addresses and checksum), which "Restore Defaults" must not lose.
    QStringList names{QStringLiteral("optOtherFolder"), QStringLiteral("optSameFolder"),
                      QStringLiteral("txtOutPath"), QStringLiteral("optFileFormat")};
    for (const OutputFormat& format : outputFormats())
        for (const StoredSetting& setting : format.settings)
            names << QString::fromLatin1(setting.name);
    names << QString::fromLatin1(kSimultaneousValueName) << QString::fromLatin1(kKeepStructureValueName)
          << QString::fromLatin1(kCopyTagsValueName) << QString::fromLatin1(kDamagedInputErrorValueName)
          << QString::fromLatin1(kNameFromTagsValueName) << QString::fromLatin1(kNamePatternValueName)
          << QString::fromLatin1(kSafeNamesValueName) << QString::fromLatin1(kKeepTimesValueName)
          << QString::fromLatin1(kCopyIfSameFormatValueName) << QString::fromLatin1(kNeverLossyToLossyValueName)
          << QString::fromLatin1(kCoverFilesValueName) << QString::fromLatin1(kPlaylistValueName)
          << QString::fromLatin1(kReplayGainValueName) << QString::fromLatin1(kReplayGainTruePeakValueName)
          << QString::fromLatin1(kExistingOutputsValueName) << QString::fromLatin1(kPruneOutputsValueName)
          << QString::fromLatin1(kMaxRateValueName) << QString::fromLatin1(kMaxBitsValueName)
          << QString::fromLatin1(kChannelsValueName) << QString::fromLatin1(kNormalizeValueName)
          << QString::fromLatin1(kNormalizeLufsValueName) << QString::fromLatin1(kSourcesAfterValueName)
          << QString::fromLatin1(kAlsoFormatsValueName);
    // Every name must be non-empty: with an empty key REGDeleteSetting would try to delete the
    // whole section. Each value removed costs one rewrite of the file, and a name that removes
    // nothing causes no write.
    for (const QString& name : names)
        reg.REGDeleteSetting(kRoot, section(), name);
    // This has to follow the deletions, or the old values would be loaded again. It also writes
    // the two folder values back, so they exist in the store right after the reset.
    LoadSettings(reg, o);
}

} // namespace sw::settings
