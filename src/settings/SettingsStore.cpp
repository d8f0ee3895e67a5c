#include "settings/SettingsStore.h"

#include "settings/Register.h"

#include <QDir>
#include <algorithm>
#include <utility>

namespace sw::settings {
namespace {

constexpr RegRoot kRoot = RegRoot::LocalMachine;
constexpr int kFormatCount = 4; // WAV, WMA, MP3, OGG

QString section()
{
    return QString::fromLatin1(kSettingsSection);
}

QString boolText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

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
        return m_reg.REGGetSetting(kRoot, section(), QString::fromLatin1(name),
                                   QString::fromLatin1(def));
    }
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
    if (const auto v = r.whole(name, def))
        target = std::clamp(*v, lo, hi);
}

// A list takes an index of one of its entries, or -1 for no selection; anything else is refused.
void applyIndex(const Reader& r, const char* name, const char* def, int& target,
                const QStringList& items)
{
    if (const auto v = r.whole(name, def); v && *v >= -1 && *v < items.size())
        target = *v;
}

} // namespace

std::optional<bool> parseOptionState(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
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
    OutputOptions o;
    o.txtOutPath = defaultOutputFolder();
    return o;
}

namespace {

void loadSettings(const CRegister& reg, OutputOptions& o, bool writeBack)
{
    const Reader r(reg);
    const QByteArray outDefault = defaultOutputFolder().toUtf8();

    applyOption(r, "optOtherFolder", "True", o.optOtherFolder, {&o.optSameFolder});
    applyOption(r, "optSameFolder", "False", o.optSameFolder, {&o.optOtherFolder});
    o.txtOutPath = r.text("txtOutPath", outDefault.constData());

    // Both exist in the store from the first start on.
    if (writeBack)
        reg.REGSaveSettings(kRoot, section(),
                            {{QStringLiteral("optSameFolder"), boolText(o.optSameFolder)},
                             {QStringLiteral("txtOutPath"), o.txtOutPath}});

    if (const auto f = r.whole("optFileFormat", "2"); f && *f >= 0 && *f < kFormatCount)
        o.optFileFormat = *f;

    applySlider(r, "sliderWMA", "50", o.sliderWMA, 0, 100);
    applyIndex(r, "cmbMP3StereoMode", "2", o.cmbMP3StereoMode, mp3StereoModeItems());
    applyIndex(r, "cmbMP3Freq", "0", o.cmbMP3Freq, mp3FreqItems());

    applyOption(r, "optMP3CBR", "True", o.optMP3CBR, {&o.optMP3ABR, &o.optMP3VBR});
    applyOption(r, "optMP3ABR", "False", o.optMP3ABR, {&o.optMP3CBR, &o.optMP3VBR});
    applyOption(r, "optMP3VBR", "False", o.optMP3VBR, {&o.optMP3CBR, &o.optMP3ABR});

    applySlider(r, "SliderMP3EncoderQuality", "5", o.SliderMP3EncoderQuality, 0, 9);
    applySlider(r, "SliderMP3VBR", "5", o.SliderMP3VBR, 0, 9);

    applyIndex(r, "cmbMP3CBitrate", "6", o.cmbMP3CBitrate, mp3CBitrateItems());
    applyIndex(r, "cmbMP3ABitrate", "6", o.cmbMP3ABitrate, mp3ABitrateItems());

    applySlider(r, "sliderOGG", "3", o.sliderOGG, -2, 10);
    applyOption(r, "optOGGCBR", "0", o.optOGGCBR, {&o.optOGGVBR});
    applyOption(r, "optOGGVBR", "1", o.optOGGVBR, {&o.optOGGCBR});

    applyIndex(r, "cmbOGGCBitrate", "6", o.cmbOGGCBitrate, oggBitrateItems());
    applyIndex(r, "cmbOGGVBitrate", "6", o.cmbOGGVBitrate, oggBitrateItems());

    if (const auto n = r.whole(kSimultaneousValueName, "1");
        n && *n >= 1 && *n <= kMaxSimultaneousConversions)
        o.simultaneousConversions = *n;
}

} // namespace

void LoadSettings(const CRegister& reg, OutputOptions& o)
{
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
    if (o.optFileFormat >= 0 && o.optFileFormat < kFormatCount)
        values.append({QStringLiteral("optFileFormat"), num(o.optFileFormat)});
    values.append({
        {QStringLiteral("sliderWMA"), num(o.sliderWMA)},
        {QStringLiteral("cmbMP3StereoMode"), num(o.cmbMP3StereoMode)},
        {QStringLiteral("cmbMP3Freq"), num(o.cmbMP3Freq)},
        {QStringLiteral("SliderMP3EncoderQuality"), num(o.SliderMP3EncoderQuality)},
        {QStringLiteral("optMP3CBR"), boolText(o.optMP3CBR)},
        {QStringLiteral("optMP3ABR"), boolText(o.optMP3ABR)},
        {QStringLiteral("optMP3VBR"), boolText(o.optMP3VBR)},
        {QStringLiteral("SliderMP3VBR"), num(o.SliderMP3VBR)},
        {QStringLiteral("cmbMP3CBitrate"), num(o.cmbMP3CBitrate)},
        {QStringLiteral("cmbMP3ABitrate"), num(o.cmbMP3ABitrate)},
        {QStringLiteral("sliderOGG"), num(o.sliderOGG)},
        {QStringLiteral("optOGGCBR"), boolText(o.optOGGCBR)},
        {QStringLiteral("optOGGVBR"), boolText(o.optOGGVBR)},
        {QStringLiteral("cmbOGGCBitrate"), num(o.cmbOGGCBitrate)},
        {QStringLiteral("cmbOGGvBitrate"), num(o.cmbOGGVBitrate)},
        {QString::fromLatin1(kSimultaneousValueName), num(o.simultaneousConversions)},
    });
    // One rewrite for all values; a refused value (a path with a line break) is simply not kept.
    reg.REGSaveSettings(kRoot, section(), values);
}

void RestoreDefaults(const CRegister& reg, OutputOptions& o)
{
    // Only the output options go: the section also holds values that are not the panel's (the
    // runtime download's addresses and checksum), which "Restore Defaults" must not lose.
    static const char* const kOptionValues[] = {
        "optOtherFolder",   "optSameFolder",  "txtOutPath",     "optFileFormat",
        "sliderWMA",        "cmbMP3StereoMode", "cmbMP3Freq",   "SliderMP3EncoderQuality",
        "optMP3CBR",        "optMP3ABR",      "optMP3VBR",      "SliderMP3VBR",
        "cmbMP3CBitrate",   "cmbMP3ABitrate", "sliderOGG",      "optOGGCBR",
        "optOGGVBR",        "cmbOGGCBitrate", "cmbOGGVBitrate", kSimultaneousValueName,
    };
    for (const char* name : kOptionValues)
        reg.REGDeleteSetting(kRoot, section(), QString::fromLatin1(name));
    LoadSettings(reg, o);
}

} // namespace sw::settings
