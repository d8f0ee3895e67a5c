#include "lang/CaptionTable.h"

#include <array>

namespace sw::lang {
namespace {

constexpr std::array kCaptions = std::to_array<CaptionBinding>({
    {10000, "Three Easy Steps to convert your audio files or extract audio from video files",
     "MyFrame1"},
    {10001, "Select/Unselect All", "chkSelectAll"},
    {10002, "Shutdown after conversion complete", "chkShutdown"},
    {10003, "Set WMA File ID Tags", "chkWMAFileTags"},
    {10004, "Add Audio File...", "cmdAddFile"},
    {10005, "Add Folder...", "cmdAddFolder"},
    {10006, "Add Video File...", "cmdAddVideoFile"},
    {10007, "Browse...", "cmdBrowse"},
    {10008, "Change...", "cmdChangeFormat"},
    {10009, "Close", "cmdCloseHelp"},
    {10010, "Convert All", "cmdConvert"},
    {10011, "Convert Selected", "cmdConvertSelected"},
    {10012, "Restore Defaults", "cmdDefaults"},
    {10013, "Download and Install Windows Media Format (~3.9 MB) *", "cmdDownloadWMF"},
    {10014, "Save && Close", "cmdHide"},
    {10015, "Open Microsoft Media Player download page *", "cmdOpenWMSite"},
    {10016, "Pause", "cmdPause"},
    {10017, "Play", "cmdPlay"},
    {10018, "Play Next", "cmdPlayNext"},
    {10019, "Play Previous", "cmdPlayPrev"},
    {10020, "Remove Selected", "cmdRemove"},
    {10021, "Stop", "cmdStop"},
    {10022, "About", "frAbout"},
    {10023, "Output Audio Formats", "frFormats"},
    {100024, "Sonwright", "frMain"},
    {10024, "  - Add Audio or Video Files/Folders", "Label1"},
    {10025, "Select the output file format:-", "Label10"},
    {10026, "Encoding Quality:", "Label11"},
    {10027, "Title", "Label12"},
    {10028, "Album Title", "Label13"},
    {10029, "Rating", "Label14"},
    {10030, "Genere", "Label15"},
    {10031, "Artist", "Label16"},
    {10032, "Description", "Label17"},
    {10033, "Copyright", "Label18"},
    {10034, "Year", "Label19"},
    {10035, "Low", "Label20"},
    {10035, "Low", "Label27"},
    {10036, "High", "Label21"},
    {10036, "High", "Label32"},
    {10037, "Sampling rate, Bitrate, and channels of the output file will be the same as input "
            "file",
     "Label22"},
    {10038, "Less Quality(Smaller File)", "Label23"},
    {10039, "High Quality(Bigger File)", "Label24"},
    {10040, "Channel Mode:", "Label25"},
    {10041, "Sampling Rate:", "Label26"},
    {10042, "Encoder Quality:", "Label28"},
    {10042, "Encoder Quality:", "Label33"},
    {10043, "High (Slower)", "Label29"},
    {10044, "Low (Faster)", "Label30"},
    {10045, "Enocding Mode:", "Label31"},
    {10046, "Variable Bitrate (VBR) Value:-", "Label34"},
    {10047, "Windows Media Format is not installed in your system and you can not select WMA as "
            "an output format unless you install Windows Media Format Version 9.0 or later or "
            "install Windows Media Player version 9.0 or later",
     "Label35"},
    {10048, "* You have to restart Sonwright after installing.", "Label36"},
    {10049, "Sonwright is an easy to use tool to convert audio files to various audio formats and "
            "extract audio from video files to various audio formats. The program can also rip "
            "audio CD tracks to the supported formats.",
     "Label39"},
    {10050, "  - Select Output Folder and Format", "Label4"},
    {10051, "Output Folder:", "Label5"},
    {10052, "- Click Convert to start conversion", "Label6"},
    {10053, "Output Format:", "Label8"},
    {10054, "For Quick Adding:You can drag and drop audio or video files into the below list",
     "Label9"},
    {10055, "Three Easy Steps to convert your audio files or extract audio from video files",
     "MyFrame1"},
    {10056, "Other folder", "optOtherFolder"},
    {10057, "Same folder as input file", "optSameFolder"},
});

} // namespace

std::span<const CaptionBinding> captionTable()
{
    return kCaptions;
}

} // namespace sw::lang
