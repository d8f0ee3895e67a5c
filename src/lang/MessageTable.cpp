/*
 * Holds the built-in English texts in one compile-time array sorted by id and answers questions
 * about them by binary search. The search helper serves both the default text and the known-id
 * test, while the whole array can also be handed out as a read-only view. A caption request turns
 * the number into a decimal key, fetches the English default, and passes both to the raw lookup,
 * which chooses between a translation and that default. The array is never modified at run time,
 * so the one order these functions rely on is settled when the program is built.
 */
#include "lang/MessageTable.h"

#include "lang/RawLookup.h"

#include <algorithm>
#include <array>

namespace sw::lang {
namespace {

// The English texts are kept exactly as the program has always shown them, spelling included:
// translations and stored language files are keyed on them.
constexpr std::array kMessages = std::to_array<Message>({
    {10000, "Three Easy Steps to convert your audio files or extract audio from video files"},
    {10001, "Select/Unselect All"},
    {10002, "Shutdown after conversion complete"},
    {10003, "Set WMA File ID Tags"},
    {10004, "Add Audio File..."},
    {10005, "Add Folder..."},
    {10006, "Add Video File..."},
    {10007, "Browse..."},
    {10008, "Change..."},
    {10009, "Close"},
    {10010, "Convert All"},
    {10011, "Convert Selected"},
    {10012, "Restore Defaults"},
    {10013, "Download and Install Windows Media Format (~3.9 MB) *"},
    {10014, "Save && Close"},
    {10015, "Open Microsoft Media Player download page *"},
    {10016, "Pause"},
    {10017, "Play"},
    {10018, "Play Next"},
    {10019, "Play Previous"},
    {10020, "Remove Selected"},
    {10021, "Stop"},
    {10022, "About"},
    {10023, "Output Audio Formats"},
    {10024, "  - Add Audio or Video Files/Folders"},
    {10025, "Select the output file format:-"},
    {10026, "Encoding Quality:"},
    {10027, "Title"},
    {10028, "Album Title"},
    {10029, "Rating"},
    {10030, "Genere"},
    {10031, "Artist"},
    {10032, "Description"},
    {10033, "Copyright"},
    {10034, "Year"},
    {10035, "Low"},
    {10036, "High"},
    {10037, "Sampling rate, Bitrate, and channels of the output file will be the same as input "
            "file"},
    {10038, "Less Quality(Smaller File)"},
    {10039, "High Quality(Bigger File)"},
    {10040, "Channel Mode:"},
    {10041, "Sampling Rate:"},
    {10042, "Encoder Quality:"},
    {10043, "High (Slower)"},
    {10044, "Low (Faster)"},
    {10045, "Enocding Mode:"},
    {10046, "Variable Bitrate (VBR) Value:-"},
    {10047, "Windows Media Format is not installed in your system and you can not select WMA as "
            "an output format unless you install Windows Media Format Version 9.0 or later or "
            "install Windows Media Player version 9.0 or later"},
    {10048, "* You have to restart Sonwright after installing."},
    {10049, "Sonwright is an easy to use tool to convert audio files to various audio formats and "
            "extract audio from video files to various audio formats. The program can also rip "
            "audio CD tracks to the supported formats."},
    {10050, "  - Select Output Folder and Format"},
    {10051, "Output Folder:"},
    {10052, "- Click Convert to start conversion"},
    {10053, "Output Format:"},
    {10054, "For Quick Adding:You can drag and drop audio or video files into the below list"},
    {10055, "Three Easy Steps to convert your audio files or extract audio from video files"},
    {10056, "Other folder"},
    {10057, "Same folder as input file"},
    {20001, "All Supported Audio Formats"},
    {20002, "Common Audio Files"},
    {20003, "Select one or more audio files"},
    {20004, "All Supported Video Formats"},
    {20005, "Select one or more video files"},
    {20006, "Select folder to add"},
    {20007, "Waiting Conversion"},
    {20008, "Cancelled"},
    {20009, "File Path"},
    {20010, "Conversion Status"},
    {20011, "Time Length"},
    {20012, "File Size"},
    {20013, "Error"},
    {20014, "Complete"},
    {20015, "Codec Not Supported"},
    {20016, "CD Track"},
    {30001, "Some files are not supported or already exist and will not be added"},
    {30002, "An error occured while Adding File"},
    {30003, "Selected Folder is empty."},
    {30004, "Please Stop Conversion first."},
    {30005, "The list is empty, Please add Audio files from step 1"},
    {30007, "Your System does not support Windows Media Audio Encoding. To Support it, you have "
            "to do one of the following"},
    {30008, "Click Yes to download and install Windows Media Format (~3.9 MB)."},
    {30009, "Click No to open Microsoft Media Player web site to download and install Media "
            "Player Version 9.0 or later."},
    {30010, "Click Cancel to manaully install it by yourself."},
    {30011, "You have to restart Sonwright after installing"},
    {30012, "Output Folder is not exist and can not be created."},
    // Texts the program gained later: the formats panel's job count and the power-off countdown.
    {40001, "Simultaneous conversions:"},
    {40002, "How many files are converted at the same time"},
    {40003, "The conversion is complete."},
    {40004, "The conversion was stopped."},
    {40005, "The conversion finished with errors."},
    {40006, "Files that could not be converted: %1 of %2."},
    {40007, "The computer will power off in %1 seconds."},
    {40008, "The computer will power off in 1 second."},
    {40009, "Power Off Now"},
    {40010, "Cancel"},
    // Tags carried from the source.
    {40020, "The file is larger than %1 MB and was not kept."},
    {40100, "Usage: sonwright [FILE_OR_FOLDER...]"},
    {40101, "Opens the window and adds the files and folders to its list. When a window is already open, they are added to that window."},
    {40102, "converts without a window; \"sonwright --convert --help\" lists its options"},
    {40103, "prints the playing time, size and status of each file"},
    {40104, "shows this text"},
    {40105, "shows the version"},
    {40106, "More in the manual page: man sonwright"},
    {40107, "unknown option %1 (see sonwright --help)"},
    {40130, "Copy tags from the source"},
    // Adding whole libraries: folder trees, the kept tree, cue sheets and CD drives.
    {40131, "Cover picture not copied: it is larger than 16 MB (%1 MB)."},
    {40132, "Tags not copied: the tags of the source could not be read."},
    {40133, "Tags not written: the output file could not be tagged; its audio is complete."},
    {40134, "%1 not copied: the text is longer than a million characters."},
    {40140, "Title"},
    {40141, "Artist"},
    {40142, "Album"},
    {40143, "Album artist"},
    {40144, "Track number"},
    {40145, "Disc number"},
    {40146, "Date"},
    {40147, "Genre"},
    {40148, "Composer"},
    {40149, "Comment"},
    {40150, "Lyrics"},
    {40151, "ReplayGain"},
    {40152, "MusicBrainz identifiers"},
    {40160, "The disk is full"},
    {40161, "The output folder has disappeared"},
    {40162, "The output folder has disappeared and cannot be created again. The conversion has stopped."},
    {40163, "The list of files of your last session can be restored. Restore it?"},
    {40164, "Restore"},
    {40165, "Do Not Restore"},
    {40166, "Always"},
    {40167, "Never"},
    {40168, "The saved list of files could not be read. It has been kept as %1."},
    {40180, "Folders that could not be read were skipped: %1."},
    {40181, "Include subfolders"},
    {40182, "Keep folder structure"},
    {40184, "The cue sheet's audio file cannot be decoded: %1"},
    // The FLAC, Opus and AAC (M4A) formats: descriptions and the texts of their options.
    {40220, "FLAC, level %1"},
    {40221, "Opus, %1 Kbps VBR"},
    {40222, "AAC, %1 Kbps"},
    {40223, "Compression level:"},
    {40224, "Faster, bigger file"},
    {40225, "Slower, smaller file"},
    {40226, "Lossless: sampling rate and channels as the input, bit depth as the input up to 24 bits."},
    {40227, "Bitrate (VBR):"},
    {40228, "Application:"},
    {40229, "Music"},
    {40230, "Speech"},
    {40231, "Sampling rate 48 kHz; up to 8 channels are kept. The bitrate is per stereo pair."},
    {40232, "Bitrate:"},
    {40233, "Saved as .m4a. Sampling rate as the input where AAC allows it; more than 6 channels are mixed down to 5.1."},
    {40234, "Smaller file"},
    {40235, "Better sound"},
    // Tooltips of the window's buttons and options.
    {40240, "Add audio files to the list"},
    {40241, "Add the supported files of a folder to the list"},
    {40242, "Add the sound tracks of video files to the list"},
    {40243, "Add Folder also takes the files of its subfolders"},
    {40244, "Tick or untick every row"},
    {40245, "Remove the ticked rows from the list"},
    {40246, "Play the selected row"},
    {40247, "Pause or resume the preview"},
    {40248, "Stop the preview"},
    {40249, "Play the row above"},
    {40250, "Play the row below"},
    {40251, "Write each converted file beside its original"},
    {40252, "Write every converted file to the folder below"},
    {40253, "Converted files of an added folder keep its subfolders"},
    {40254, "Choose the output folder"},
    {40255, "Choose the output format and its options"},
    {40256, "Convert every waiting row"},
    {40257, "Convert the ticked rows"},
    {40258, "Power the computer off when the conversion has finished"},
    {40259, "Stop the conversion"},
    {40260, "Convert to %1"},
    {40261, "Give each converted file the tags and cover of its original"},
    {40262, "Put every option back to its first-start value"},
    {40263, "Close this panel"},
    {40264, "Every second of audio gets the same bitrate"},
    {40265, "The bitrate varies around the chosen average"},
    {40266, "The bitrate follows the audio for an even quality"},
    {40267, "Write the tags below into each WMA file"},
    {40268, "Download and install the Windows Media Format runtime"},
    {40269, "Open the Windows Media download page"},
    // The line under the grid.
    {40270, "Convert again"},
    {40271, "Remove"},
    {40272, "Open containing folder"},
    {40273, "Open output folder"},
    // Adding large trees in the background, and CD drives.
    {40274, "Copy path"},
    {40275, "%1 converted, %2 failed, %3 cancelled in %4"},
    {40276, "%1 min %2 s"},
    {40277, "%1 s"},
    {40278, "%1 h %2 min"},
    {40279, "Converting %1 of %2 - %3% - about %4 left"},
    {40280, "Converting %1 of %2 - %3%"},
    {40281, "%1 min"},
    {40282, "%1 h %2 min %3 s"},
    {40283, "Playing %1 %2"},
    {40284, "Paused %1 %2"},
    {40285, "Sonwright is converting %1 files"},
    {40286, "Conversion finished"},
    {40287, "not a supported type"},
    {40288, "already in the list"},
    {40289, "cannot be read"},
    {40290, "and %1 more"},
    {40291, "Error log: %1"},
    {40292, "Output folder cannot be created: %1"},
    {40293, "Every output name is taken"},
    {40294, "The encoder reported: %1"},
    {40295, "about %1 left"},
    {40296, "Cannot read the input: %1"},
    {40297, "Cannot write the output: %1"},
    {40298, "The conversion failed"},
    {40299, "%1x realtime"},
    {40300, "Your disk quota is exceeded"},
    {40310, "Adding files: %1 of %2"},
    {40311, "Looking for files..."},
    {40312, "Add CD Tracks..."},
    {40313, "Choose CD Image..."},
    {40314, "1 audio track"},
    {40315, "%1 audio tracks"},
    {40316, "no disc"},
    {40317, "no audio tracks"},
    {40318, "cannot be read"},
    {40319, "There is no disc in %1."},
    {40320, "%1 holds no audio tracks."},
    {40321, "%1 cannot be read as a CD."},
    {40322, "No CD drive was found. You can choose a CD image instead."},
    {40323, "Add Tracks"},
    {40324, "CD images"},
    {40325, "Looking for CD drives..."},
    {40326, "Choose a drive or a CD image:"},
    // Tooltips of the controls added with the CD drives, the line under the grid and Opus.
    {40330, "Add the audio tracks of a CD or a CD image to the list"},
    {40331, "Open the folder of the converted files"},
    {40332, "Tune the encoder for music"},
    {40333, "Tune the encoder for speech"},
    // Converting again, and folders whose audio files are all in sub-folders.
    {40400, "There is nothing to convert: no file in the list is waiting. To convert a file again, right-click it and choose \"Convert again\"."},
    {40401, "Its audio files are all in sub-folders: tick \"Include subfolders\" and add it again to take them too."},
    {40402, "Its audio files are all in sub-folders: add -r to take them too."},
    // Damaged inputs: the row's note, the end of a run, and the option that makes them fail.
    {40420, "Damaged input: %1"},
    {40421, "%1 decoding errors from %2"},
    {40422, "1 decoding error at %1"},
    {40423, "%1 shorter than its length"},
    {40424, "%1 converted, %2 failed, %3 cancelled, %4 with damaged input in %5"},
    {40425, "Damaged input is an error"},
    {40426, "A file whose decoding skipped audio or ended early ends as Error and its output is removed, instead of Complete with a note"},
    // Converting without a sound device; a full disk that stops a run.
    {40440, "No sound device is available: files can be converted, but not played."},
    {40441, "The disk that holds %1 is full. The conversion has stopped."},
    {40442, "Your disk quota is exceeded on the disk that holds %1. The conversion has stopped."},
    // Tags: a field an output cannot hold, and the MP3 option for players without ID3v2.4.
    {40460, "Not kept, this format has no place for: %1."},
    {40461, "ID3v2.3 tags (older players)"},
    {40462, "Write the MP3 tags as ID3v2.3, for car radios and players that do not read ID3v2.4"},
    // The MP3 and Ogg Vorbis mode options.
    {40480, "Constant Bitrate (CBR):"},
    {40481, "Average Bitrate (ABR):"},
    {40482, "Variable Bitrate (VBR):"},
    {40483, "Constant Bitrate (CBR)"},
    // A second start whose window does not answer.
    {40500, "a Sonwright window is already open but did not answer; opening a new one"},
    // Names and announcements for assistive technology.
    {40520, "Help"},
    {40521, "Minimise"},
    {40522, "Language"},
    {40523, "Sonwright logo"},
    {40524, "Selected"},
    {40525, "First failure: %1: %2"},
    {40526, "Files to convert"},
    {40527, "Status"},
    {40528, "The input did not answer in time"},
    {40529, "The file's format is unknown or the file is damaged"},
    {40530, "There is no decoder for the file's audio codec"},
    // Output names from tags: the problems of a name pattern.
    {40600, "The pattern is empty"},
    {40601, "A '{' is not closed"},
    {40602, "A '}' has no '{' before it"},
    {40603, "A '[' is not closed"},
    {40604, "A ']' has no '[' before it"},
    {40605, "Unknown field \"%1\""},
    {40606, "A field has no name"},
    {40607, "A quoted text is not closed"},
    {40608, "The width after ':' must be a number from 1 to 9"},
    {40609, "Name pattern: %1 (at character %2)"},
    {40610, "A '{' inside a field"},
    {100016, "Resume"},
    {100024, "Sonwright"},
});

// Stops the build when a row is out of order, because the binary search in find() would otherwise
// miss ids that are in the table. A new row therefore goes at its numeric place: 30006 would
// belong between 30005 and 30007, and the same row put after 30012 would not compile. Equal
// neighbours count as sorted, so this check does not catch an id used twice. In that case find()
// would return the first of the two rows and the second text would never be shown, so look for the
// number before adding it.
static_assert(std::is_sorted(kMessages.begin(), kMessages.end(),
                             [](const Message& a, const Message& b) { return a.id < b.id; }));

// Finds the row of an id by binary search, or gives nullptr when the table has none. With fewer
// than three hundred rows this takes about nine comparisons, so callers can ask again each time
// they need a text and need not keep the result. The pointer refers to the static array, so nobody
// frees it and it stays valid while the program runs. The ids have gaps, for example at 30006 and
// between 40010 and 40020, so a number inside a block is not necessarily a message.
const Message* find(int id)
{
    // Gives the first row whose id is not below the wanted one, which is the exact row if there is
    // one and otherwise the next higher. The comparison takes a row on the left and a plain number
    // on the right, the only order in which lower_bound calls it, so no dummy Message has to be
    // built for the search. It must use the same ascending id order as the check on the table
    // above.
    const auto* it = std::lower_bound(kMessages.begin(), kMessages.end(), id,
                                      [](const Message& m, int wanted) { return m.id < wanted; });
    // Both tests are needed, and in this order. For 10016 the search stops on that very row, which
    // is returned. For 30006 it stops on 30007, so the id differs and the answer is nullptr. For a
    // number above 100024, the last id, it stops at the end, where there is no row to read, so the
    // end test has to come before the id is looked at.
    return it != kMessages.end() && it->id == id ? it : nullptr;
}

} // namespace

// Gives a view of the array without copying it. The array has static storage, so the view and the
// text pointers in its rows can be kept for as long as the program runs. Rows come in ascending id
// order, not grouped by where they appear on screen: "Resume" (100016) comes near the end, far
// from "Pause" (10016). A text does not identify a row either, since ids 10000 and 10055 carry the
// same sentence, so callers that walk the table should tell rows apart by id.
std::span<const Message> messageTable()
{
    // The length travels with the view and is taken from the initializer list, so adding or
    // removing a row needs no count to be changed anywhere.
    return kMessages;
}

// Reads only the built-in table and takes no notice of the chosen language, which makes it the
// fallback that caption() hands to the lookup. The text comes back exactly as stored: "%1" markers
// are not filled in, and "Save && Close" keeps both ampersands. Filling in the markers is left to
// whoever shows the text.
QString defaultText(int id)
{
    const Message* m = find(id);
    // The row must be tested before its text is read, since find() gives nullptr for an id outside
    // the table. Such an id yields a null QString, which also counts as empty, so a mistyped
    // number shows up as a blank text and not as a crash. A known id is decoded from UTF-8 into a
    // new string on each call, so the caller owns the result and may change it without touching
    // the table.
    return m != nullptr ? QString::fromUtf8(m->defaultText) : QString();
}

// Tells whether the built-in table has a row for the id. It does not consult the language file, so
// a key that exists only in a translation still counts as unknown. Use this, and not an empty
// result from caption(), to find out whether a number is valid, because the text shown can also
// depend on what the language file holds.
bool isKnownMessage(int id)
{
    return find(id) != nullptr;
}

// Joins the built-in table to the current translation. The id is not checked against the table
// first: an unknown one is still looked up, with an empty string as its default. Markers such as
// the "%1" and "%2" of 40006 are not replaced here, so the caller puts in the values after the
// call, and a translation has to carry the same markers for those values to appear.
QString caption(int id)
{
    // The key is the plain decimal form of the id, so 10021 is looked up as "10021", without
    // padding or prefix. The default is fetched before the call, even when a translation turns out
    // to exist, because the lookup below knows nothing of the message table and can only fall back
    // on what it is given.
    return detail::lookupText(QString::number(id), defaultText(id));
}

} // namespace sw::lang
