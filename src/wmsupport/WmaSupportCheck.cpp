/*
 * Tests for WMA support by opening an encoder on a probe file: a non-zero handle means support and
 * is closed at once.
 */
#include "wmsupport/WmaSupportCheck.h"

#include "common/ProgramPaths.h"

#include <QDir>
#include <exception>

namespace sw::wmsupport {
namespace {
constexpr DWORD kProbeRate = 44100;
constexpr DWORD kProbeChannels = 2;
constexpr DWORD kProbeBitrate = 128000;
} // namespace

QString wmaProbeFilePath()
{
    return QDir(common::ownFilesDir()).filePath(QString::fromLatin1(kProbeFileName));
}

bool CheckWMASupport(const WmaEncoderOpener& opener)
{
    // A std::exception, for instance from a supplied opener, counts as no support.
    try {
        // Kept in a variable because constData() points into it during the open call.
        const QByteArray path = wmaProbeFilePath().toUtf8();
        const HWMENCODE handle =
            opener ? opener(kProbeRate, kProbeChannels, BASS_WMA_ENCODE_STANDARD, kProbeBitrate,
                            path.constData())
                   : BASS_WMA_EncodeOpenFile(kProbeRate, kProbeChannels, BASS_WMA_ENCODE_STANDARD,
                                             kProbeBitrate, path.constData());
        if (handle == 0)
            return false;
        BASS_WMA_EncodeClose(handle);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace sw::wmsupport
