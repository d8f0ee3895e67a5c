/*
 * Maps plug-in file names and FFmpeg codec ids onto one set of families and keeps a process-wide
 * on/off flag for them. A name is stripped to its stem and looked up to give a handle, which is a
 * fixed base plus the family's enum value. Enabling a handle reverses that sum and sets the flag,
 * so looking a name up does not switch anything on by itself. No library is loaded here.
 */
#include "engine/Plugins.h"

#include <QString>

#include <array>
#include <atomic>
#include <utility>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace sw::engine {

namespace {

constexpr HPLUGIN kPluginBase = 0x50000;
// Unsupported must stay the last enumerator, since the array size and the handle range check are
// derived from it.
constexpr std::size_t kFamilies = static_cast<std::size_t>(Family::Unsupported) + 1;

// Process-wide, like loaded libraries: plug-ins stay enabled for the life of the process.
std::array<std::atomic<bool>, kFamilies>& enabled()
{
    // Atomic, so one thread can enable a family while another tests it.
    static std::array<std::atomic<bool>, kFamilies> flags{};
    return flags;
}

// Names are stored in lower case without prefix or ending, the form the lookup reduces its input
// to.
const std::array<std::pair<const char*, Family>, 15> kNames{{
    {"basswma", Family::Wma},     {"bass_aac", Family::Aac},   {"bassmidi", Family::Midi},
    {"bass_ac3", Family::Ac3},    {"bass_alac", Family::Alac}, {"bass_ape", Family::Ape},
    {"bass_mpc", Family::Mpc},    {"bass_ofr", Family::OptimFrog}, {"bass_spx", Family::Speex},
    {"bass_tta", Family::Tta},    {"bassflac", Family::Flac},  {"basswv", Family::WavPack},
    {"bass_adx", Family::Adx},    {"basscd", Family::Cd},       {"bassopus", Family::Opus},
}};

} // namespace

HPLUGIN pluginHandleForName(const std::string& fileName)
{
    // Only the bare name counts: a folder in front of it or the ".dll"/".so" ending changes nothing.
    QString base = QString::fromUtf8(fileName.c_str());
    base = base.mid(base.lastIndexOf('/') + 1);
    // Both separators are handled, so "C:\x\BASS_AAC.DLL" becomes "bass_aac.dll" here and
    // "bass_aac" after the loop.
    base = base.mid(base.lastIndexOf('\\') + 1).toLower();
    for (const char* suffix : {".dll", ".so"}) {
        if (base.endsWith(QLatin1String(suffix)))
            base.chop(static_cast<int>(qstrlen(suffix)));
    }
    // Linux library names carry this prefix: "libbassflac.so" ends up as "bassflac".
    if (base.startsWith(QLatin1String("lib")))
        base = base.mid(3);
    for (const auto& [name, family] : kNames) {
        if (base == QLatin1String(name))
            return pluginHandleOf(family);
    }
    return 0;
}

void enableFamily(HPLUGIN handle)
{
    // The first test also rejects the base itself, which would be BuiltIn, and keeps the
    // subtraction from going below 1.
    if (handle <= kPluginBase || handle - kPluginBase >= kFamilies)
        return;
    const auto family = static_cast<Family>(handle - kPluginBase);
    // No free OptimFROG decoder exists: its plug-in name loads but enables nothing.
    if (family == Family::OptimFrog || family == Family::Unsupported)
        return;
    enabled()[static_cast<std::size_t>(family)] = true;
}

bool familyEnabled(Family family)
{
    if (family == Family::BuiltIn)
        return true;
    // Matches the families enableFamily refuses, so their flags are never consulted.
    if (family == Family::Unsupported || family == Family::OptimFrog)
        return false;
    return enabled()[static_cast<std::size_t>(family)];
}

HPLUGIN pluginHandleOf(Family family)
{
    if (family == Family::BuiltIn || family == Family::Unsupported)
        return 0;
    // Wma has enum value 1 and so gets 0x50001. Reordering the enum changes the handles. OptimFrog
    // gets one too, which lets its name be found.
    return kPluginBase + static_cast<HPLUGIN>(family);
}

Family familyOfCodec(int codecId)
{
    const auto id = static_cast<AVCodecID>(codecId);
    // Relies on FFmpeg numbering its PCM codecs as one block at the start of the audio ids, right
    // before the ADPCM ones. The upper end is exclusive.
    if (id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT)
        return Family::BuiltIn; // every plain PCM variant (wav, aiff, au, pcm in video files)
    switch (id) {
    case AV_CODEC_ID_ADPCM_MS:
    case AV_CODEC_ID_ADPCM_IMA_WAV:
    case AV_CODEC_ID_PCM_MULAW:
    case AV_CODEC_ID_PCM_ALAW:
    case AV_CODEC_ID_GSM_MS:
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_VORBIS:
    // Sound tracks of phones, DVDs and broadcasts: decoded by FFmpeg itself, no plug-in name.
    case AV_CODEC_ID_AMR_NB:
    case AV_CODEC_ID_AMR_WB:
    case AV_CODEC_ID_DTS:
        return Family::BuiltIn;
    case AV_CODEC_ID_OPUS:
        return Family::Opus;
    case AV_CODEC_ID_WMAV1:
    case AV_CODEC_ID_WMAV2:
    case AV_CODEC_ID_WMAPRO:
    case AV_CODEC_ID_WMALOSSLESS:
    case AV_CODEC_ID_WMAVOICE:
        return Family::Wma;
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_AAC_LATM:
        return Family::Aac;
    case AV_CODEC_ID_AC3:
    case AV_CODEC_ID_EAC3:
        return Family::Ac3;
    case AV_CODEC_ID_ALAC:
        return Family::Alac;
    case AV_CODEC_ID_APE:
        return Family::Ape;
    case AV_CODEC_ID_MUSEPACK7:
    case AV_CODEC_ID_MUSEPACK8:
        return Family::Mpc;
    case AV_CODEC_ID_SPEEX:
        return Family::Speex;
    case AV_CODEC_ID_TTA:
        return Family::Tta;
    case AV_CODEC_ID_FLAC:
        return Family::Flac;
    case AV_CODEC_ID_WAVPACK:
        return Family::WavPack;
    case AV_CODEC_ID_ADPCM_ADX:
        return Family::Adx;
    default:
        // Codecs not listed end here, and familyEnabled then answers false whatever was loaded.
        // Midi, Cd and OptimFrog are never returned by this function.
        return Family::Unsupported;
    }
}

} // namespace sw::engine
