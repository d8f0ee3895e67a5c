#pragma once
// Every message id the program uses, with its English default text. Every text is fetched through
// caption(id), so the default lives in one place.
#include <QString>
#include <span>

namespace sw::lang {

struct Message {
    int id;
    const char* defaultText; // UTF-8
};

// All messages, ordered by id.
std::span<const Message> messageTable();

// The English default of `id`; empty for an unknown id.
QString defaultText(int id);
bool isKnownMessage(int id);

// The text of message `id` in the current language file, or defaultText(id) when the file or
// the key is missing (blanks trimmed, at most kMaxCaptionLength characters).
QString caption(int id);

// Ids other subsystems name often.
namespace msg {
inline constexpr int Pause = 10016;
inline constexpr int Resume = 100016;
inline constexpr int ConvertAll = 10010;
inline constexpr int ConvertSelected = 10011;
inline constexpr int Stop = 10021;
inline constexpr int AppTitle = 100024;
inline constexpr int AudioFilterAll = 20001;
inline constexpr int AudioFilterCommon = 20002;
inline constexpr int AudioDialogTitle = 20003;
inline constexpr int VideoFilterAll = 20004;
inline constexpr int VideoDialogTitle = 20005;
inline constexpr int FolderBrowseTitle = 20006;
inline constexpr int StatusWaiting = 20007;
inline constexpr int StatusCancelled = 20008;
inline constexpr int HeaderFilePath = 20009;
inline constexpr int HeaderStatus = 20010;
inline constexpr int HeaderDuration = 20011;
inline constexpr int HeaderFileSize = 20012;
inline constexpr int StatusError = 20013;
inline constexpr int StatusComplete = 20014;
inline constexpr int StatusCodecNotSupported = 20015;
inline constexpr int StatusUpToDate = 40700;
inline constexpr int SizeCdTrack = 20016;
inline constexpr int FilesRefused = 30001;
inline constexpr int AddFileError = 30002;
inline constexpr int FolderEmpty = 30003;
inline constexpr int StopConversionFirst = 30004;
inline constexpr int ListEmpty = 30005;
inline constexpr int WmaOffer1 = 30007;
inline constexpr int WmaOffer2 = 30008;
inline constexpr int WmaOffer3 = 30009;
inline constexpr int WmaOffer4 = 30010;
inline constexpr int RestartAfterInstall = 30011;
inline constexpr int OutputFolderNotCreated = 30012;
inline constexpr int SimultaneousConversions = 40001;
inline constexpr int SimultaneousConversionsTip = 40002;
inline constexpr int RunComplete = 40003;
inline constexpr int RunStopped = 40004;
inline constexpr int RunHadErrors = 40005;
inline constexpr int RunErrorCount = 40006;
inline constexpr int PowerOffInSeconds = 40007;
inline constexpr int PowerOffInOneSecond = 40008;
inline constexpr int PowerOffNow = 40009;
inline constexpr int Cancel = 40010;
} // namespace msg

} // namespace sw::lang
