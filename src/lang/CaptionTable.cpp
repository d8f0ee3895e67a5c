#include "lang/CaptionTable.h"

#include <array>
#include <cstring>

namespace sw::lang {
namespace {

constexpr std::array kCaptions = std::to_array<CaptionBinding>({
    {10000, "MyFrame1"},
    {10001, "chkSelectAll"},
    {10002, "chkShutdown"},
    {10003, "chkWMAFileTags"},
    {10004, "cmdAddFile"},
    {10005, "cmdAddFolder"},
    {10006, "cmdAddVideoFile"},
    {10007, "cmdBrowse"},
    {10008, "cmdChangeFormat"},
    {10009, "cmdCloseHelp"},
    {10010, "cmdConvert"},
    {10011, "cmdConvertSelected"},
    {10012, "cmdDefaults"},
    {10013, "cmdDownloadWMF"},
    {10014, "cmdHide"},
    {10015, "cmdOpenWMSite"},
    {10016, "cmdPause"},
    {10017, "cmdPlay"},
    {10018, "cmdPlayNext"},
    {10019, "cmdPlayPrev"},
    {10020, "cmdRemove"},
    {10021, "cmdStop"},
    {10022, "frAbout"},
    {10023, "frFormats"},
    {100024, "frMain"},
    {10024, "Label1"},
    {10025, "Label10"},
    {10026, "Label11"},
    {10027, "Label12"},
    {10028, "Label13"},
    {10029, "Label14"},
    {10030, "Label15"},
    {10031, "Label16"},
    {10032, "Label17"},
    {10033, "Label18"},
    {10034, "Label19"},
    {10035, "Label20"},
    {10035, "Label27"},
    {10036, "Label21"},
    {10036, "Label32"},
    {10037, "Label22"},
    {10038, "Label23"},
    {10039, "Label24"},
    {10040, "Label25"},
    {10041, "Label26"},
    {10042, "Label28"},
    {10042, "Label33"},
    {10043, "Label29"},
    {10044, "Label30"},
    {10045, "Label31"},
    {10046, "Label34"},
    {10047, "Label35"},
    {10048, "Label36"},
    {10049, "Label39"},
    {10050, "Label4"},
    {10051, "Label5"},
    {10052, "Label6"},
    {10053, "Label8"},
    {10054, "Label9"},
    {10055, "MyFrame1"},
    {10056, "optOtherFolder"},
    {10057, "optSameFolder"},
    // Controls the program gained later; a spin box has no caption, so its text is its tooltip.
    {40001, "lblSimultaneous"},
    {40002, "spnSimultaneous"},
    {40130, "chkCopyTags"},
    {40425, "chkDamagedInputError"},
    // Adding whole libraries.
    {40181, "chkIncludeSubfolders"},
    {40182, "chkKeepFolderStructure"},
    // The FLAC, Opus and AAC (M4A) options.
    {40223, "lblFLACLevel"},
    {40224, "lblFLACFaster"},
    {40225, "lblFLACSmaller"},
    {40226, "lblFLACNote"},
    {40227, "lblOpusBitrate"},
    {40228, "lblOpusApplication"},
    {40229, "optOpusMusic"},
    {40230, "optOpusSpeech"},
    {40231, "lblOpusNote"},
    {40232, "lblAACBitrate"},
    {40233, "lblAACNote"},
    {40234, "lblOpusSmaller"},
    {40234, "lblAACSmaller"},
    {40235, "lblOpusBetter"},
    {40235, "lblAACBetter"},
    // The line under the grid.
    {40273, "cmdOpenOutputFolder"},
    {40312, "cmdAddCdTracks"},
    // MP3 tags for players that read no ID3v2.4.
    {40461, "chkMP3Id3v23"},
    // The MP3 and Ogg Vorbis mode options; Ogg's variable mode says what its list's label says.
    {40480, "optMP3CBR"},
    {40481, "optMP3ABR"},
    {40482, "optMP3VBR"},
    {40483, "optOGGCBR"},
    {10046, "optOGGVBR"},
    // Output names from tags: the folder box's "Names..." and the names box.
    {40650, "cmdNames"},
    {40670, "lblNamesTitle"},
    {40651, "chkNameFromTags"},
    {40652, "chkSafeNames"},
    {40653, "lblNamePattern"},
    {40654, "lblNamePresets"},
    {40655, "lblNamePreview"},
    {10009, "cmdNamesClose"},
    // The folder box's "Library..." and the library box.
    {40850, "cmdLibrary"},
    {40851, "lblLibraryTitle"},
    {40852, "lblExistingOutputs"},
    {40858, "chkPruneOutputs"},
    {40859, "chkCopySameFormat"},
    {40860, "chkNeverLossyToLossy"},
    {40861, "chkCoverFiles"},
    {40862, "chkPlaylist"},
    {40863, "chkKeepTimes"},
    {10009, "cmdLibraryClose"},
    // Loudness tags in the formats panel.
    {40875, "lblReplayGain"},
    {40886, "chkReplayGainTruePeak"},
    // Output ceilings in the formats panel.
    {40955, "lblMaxRate"},
    {40957, "lblMaxBits"},
    {40958, "lblChannels"},
    // Loudness normalisation below them.
    {40893, "lblNormalize"},
    {40897, "lblNormalizeChanges"},
    // The Opus options' loudness tag choice.
    {40891, "chkOpusReplayGainTags"},
    // What happens to the sources after conversion, beside step 2's heading.
    {40936, "lblSourcesAfter"},
    // The formats made besides the chosen one, in the formats panel.
    {40900, "lblAlsoFormats"},
});

} // namespace

std::span<const CaptionBinding> captionTable()
{
    return kCaptions;
}

int captionIdOf(const char* controlName)
{
    int id = 0;
    for (const CaptionBinding& b : kCaptions)
        if (std::strcmp(b.controlName, controlName) == 0)
            id = b.id;
    return id;
}

} // namespace sw::lang
