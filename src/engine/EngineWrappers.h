#pragma once
// The only ways the program opens a file stream, loads a tracker module or turns a byte position
// into seconds. Paths always reach the engine as UTF-16 with BASS_UNICODE added, so every file
// name the file system can hold works, whatever its characters.
#include "engine/bass.h"

#include <QString>

namespace sw::engine {

// BASS_StreamCreateFile on `path` (not from memory, offset 0, the whole file) with `flags` plus
// BASS_UNICODE. 0 on failure (the engine's error code tells why).
HSTREAM CreateFileStream(const QString& path, DWORD flags);

// BASS_MusicLoad on `path` (not from memory, offset 0, the whole file) with `flags` plus
// BASS_UNICODE; freq 0 = the output device's rate. 0 on failure.
HMUSIC LoadMusicFile(const QString& path, DWORD flags, DWORD freq = 0);

// BASS_ChannelBytes2Seconds with the full 64-bit position, so lengths beyond 4 GiB of decoded
// sound (about 6.7 hours at CD quality) still convert correctly. Negative on failure.
double BytesToSeconds(DWORD handle, QWORD position);

// The decoding back-ends loaded at start, in load order, by their plug-in file names.
inline constexpr const char* kDecodingPlugins[] = {
    "basswma.dll", "bass_aac.dll", "bassmidi.dll", "bass_ac3.dll", "bass_alac.dll",
    "bass_ape.dll", "bass_mpc.dll", "bass_ofr.dll", "bass_spx.dll", "bass_tta.dll",
    "bassflac.dll", "basswv.dll", "bass_adx.dll", "basscd.dll", "bassopus.dll"};

// Enables every back-end of kDecodingPlugins; returns how many the engine accepted.
int LoadDecodingPlugins();

// Makes the engine usable for opening files without sound output (device 0) and enables the
// decoding back-ends; for headless faces and tests. Harmless when the engine is already running.
void InitEngineForProbing();

} // namespace sw::engine
