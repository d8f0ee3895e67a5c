#pragma once
// Helpers shared by the engine tests.
#include "common/TestUtil.h"
#include "engine/EngineWrappers.h"
#include "engine/bass.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>

namespace enginetest {

// Enables every decoding family, as the program does at start.
inline void loadAllPlugins()
{
    for (const char* name : sw::engine::kDecodingPlugins)
        BASS_PluginLoad(name, 0);
}

// Opens a path the way the program does: as UTF-16 with BASS_UNICODE.
inline HSTREAM openStream(const QString& path, DWORD flags = BASS_STREAM_DECODE)
{
    return BASS_StreamCreateFile(FALSE, path.utf16(), 0, 0, flags | BASS_UNICODE);
}

inline HMUSIC openMusic(const QString& path, DWORD flags = BASS_STREAM_DECODE)
{
    return BASS_MusicLoad(FALSE, path.utf16(), 0, 0, flags | BASS_UNICODE, 0);
}

// Reads a decoding channel the way the converters do, until BASS_ChannelIsActive says it ended.
// Stops after maxBytes so a fault cannot loop forever.
inline QByteArray decodeAll(DWORD handle, DWORD block = 20000, qint64 maxBytes = 400LL * 1024 * 1024)
{
    QByteArray out;
    QByteArray buf(static_cast<int>(block), '\0');
    while (BASS_ChannelIsActive(handle) != BASS_ACTIVE_STOPPED && out.size() < maxBytes) {
        const DWORD n = BASS_ChannelGetData(handle, buf.data(), block);
        if (n == static_cast<DWORD>(-1) || n == 0)
            break;
        out.append(buf.constData(), static_cast<int>(n));
    }
    return out;
}

// Largest absolute difference between two 16-bit PCM buffers over their common part.
inline int maxSampleDiff(const QByteArray& a, const QByteArray& b)
{
    const auto* x = reinterpret_cast<const qint16*>(a.constData());
    const auto* y = reinterpret_cast<const qint16*>(b.constData());
    const qsizetype n = std::min(a.size(), b.size()) / 2;
    int worst = 0;
    for (qsizetype i = 0; i < n; ++i)
        worst = std::max(worst, std::abs(int(x[i]) - int(y[i])));
    return worst;
}

} // namespace enginetest
