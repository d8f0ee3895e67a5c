#pragma once
// Sonwright's audio engine: decoding streams (FFmpeg), tracker modules (libopenmpt), MIDI
// (FluidSynth), CD tracks (libcdio-paranoia), sound output (SDL2) and encoders (child-process
// encoders fed on standard input, and FFmpeg's WMA v2 encoder). The calls keep the classic
// BASS-style names and contract the rest of the program is written against:
//   - handles are 32-bit, 0 means failure, and a handle value is never reused;
//   - lengths and positions are byte counts of the decoded 16-bit interleaved PCM;
//   - every call sets the calling thread's error code (BASS_OK on success).
// All calls are safe to make from any thread; one channel is driven by one thread at a time.
#include <cstdint>
#include <string>
#include <vector>

using DWORD = std::uint32_t;
using QWORD = std::uint64_t;
using BOOL = int;
using HSTREAM = DWORD;
using HMUSIC = DWORD;
using HCHANNEL = DWORD;
using HPLUGIN = DWORD;
using HENCODE = DWORD;
using HWMENCODE = DWORD;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Error codes.
constexpr int BASS_OK = 0;
constexpr int BASS_ERROR_MEM = 1;
constexpr int BASS_ERROR_FILEOPEN = 2;
constexpr int BASS_ERROR_DRIVER = 3;
constexpr int BASS_ERROR_BUFLOST = 4;
constexpr int BASS_ERROR_HANDLE = 5;
constexpr int BASS_ERROR_FORMAT = 6;
constexpr int BASS_ERROR_POSITION = 7;
constexpr int BASS_ERROR_INIT = 8;
constexpr int BASS_ERROR_START = 9;
constexpr int BASS_ERROR_ALREADY = 14;
constexpr int BASS_ERROR_NOCHAN = 18;
constexpr int BASS_ERROR_ILLTYPE = 19;
constexpr int BASS_ERROR_ILLPARAM = 20;
constexpr int BASS_ERROR_NO3D = 21;
constexpr int BASS_ERROR_NOEAX = 22;
constexpr int BASS_ERROR_DEVICE = 23;
constexpr int BASS_ERROR_NOPLAY = 24;
constexpr int BASS_ERROR_FREQ = 25;
constexpr int BASS_ERROR_NOTFILE = 27;
constexpr int BASS_ERROR_NOHW = 29;
constexpr int BASS_ERROR_EMPTY = 31;
constexpr int BASS_ERROR_NONET = 32;
constexpr int BASS_ERROR_CREATE = 33;
constexpr int BASS_ERROR_NOFX = 34;
constexpr int BASS_ERROR_NOTAVAIL = 37;
constexpr int BASS_ERROR_DECODE = 38;
constexpr int BASS_ERROR_TIMEOUT = 40;
constexpr int BASS_ERROR_FILEFORM = 41;
constexpr int BASS_ERROR_CODEC = 44;
constexpr int BASS_ERROR_ENDED = 45;
constexpr int BASS_ERROR_BUSY = 46;
constexpr int BASS_ERROR_UNKNOWN = -1;
// The encoder process exited with a failure or died before it finished its file.
constexpr int BASS_ERROR_ENCODER = 2001;

// Flags.
constexpr DWORD BASS_SAMPLE_LOOP = 4;
constexpr DWORD BASS_SAMPLE_FX = 128;
constexpr DWORD BASS_MUSIC_RAMP = 512;
constexpr DWORD BASS_STREAM_DECODE = 0x200000;
constexpr DWORD BASS_UNICODE = 0x80000000u;
// Our own: decode a stream with more than two channels as a stereo downmix.
constexpr DWORD BASS_SW_DOWNMIX_STEREO = 0x1000000;
// Our own, for decoding streams: a source deeper than 16 bits (24- or 32-bit PCM, float, a
// lossless codec) is delivered as interleaved signed 32-bit PCM, the source's bits at the top;
// lengths and positions then count those bytes. The flag stays in BASS_CHANNELINFO::flags only
// when the stream delivers 32 bits; every other source gives 16-bit PCM as without it.
constexpr DWORD BASS_SW_SAMPLE_32BIT = 0x2000000;

// Config options.
constexpr DWORD BASS_CONFIG_FLOATDSP = 9;
constexpr DWORD BASS_CONFIG_WMA_BASSFILE = 65795;

// BASS_ChannelGetLength / GetPosition modes.
constexpr DWORD BASS_POS_BYTE = 0;

// BASS_ChannelIsActive results.
constexpr DWORD BASS_ACTIVE_STOPPED = 0;
constexpr DWORD BASS_ACTIVE_PLAYING = 1;
constexpr DWORD BASS_ACTIVE_STALLED = 2;
constexpr DWORD BASS_ACTIVE_PAUSED = 3;

// BASS_ChannelGetAttribute attributes.
constexpr DWORD BASS_ATTRIB_FREQ = 1;

// BASS_WMA flags.
constexpr DWORD BASS_WMA_ENCODE_STANDARD = 8192;

// Channel types reported in BASS_CHANNELINFO::ctype.
constexpr DWORD BASS_CTYPE_STREAM = 0x10000;
constexpr DWORD BASS_CTYPE_STREAM_CD = 0x10200;
constexpr DWORD BASS_CTYPE_STREAM_MIDI = 0x10d00;
constexpr DWORD BASS_CTYPE_MUSIC_MOD = 0x20000;

struct BASS_CHANNELINFO {
    DWORD freq = 0;      // sample rate of the decoded PCM
    DWORD chans = 0;     // channel count of the decoded PCM
    DWORD flags = 0;     // flags the channel was created with
    DWORD ctype = 0;     // channel type
    DWORD origres = 0;   // original resolution in bits (0 when unknown)
    HPLUGIN plugin = 0;  // back-end that opened it (0 = built-in)
    DWORD sample = 0;
    const char* filename = nullptr;
};

// Initialises sound output. device 1 is the first real output device; -1 the default; 0 no sound.
// Fails with BASS_ERROR_DEVICE when there is no such device, BASS_ERROR_ALREADY when already done.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid);
BOOL BASS_Free();
int BASS_ErrorGetCode();
BOOL BASS_SetConfig(DWORD option, DWORD value);
DWORD BASS_GetConfig(DWORD option);

// Enables the decoding back-end that stands for a plug-in file name ("bassflac.dll", ...).
// Returns a non-zero handle for a known name, 0 for an unknown one.
HPLUGIN BASS_PluginLoad(const char* file, DWORD flags);

// Opens a file as a stream. With BASS_UNICODE, `file` is a NUL-terminated UTF-16 path
// (char16_t*), otherwise UTF-8. mem must be FALSE (memory streams are not supported).
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
// Loads a tracker module (mod, xm, it, s3m, mo3, ...). Same path rules as above.
HMUSIC BASS_MusicLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags, DWORD freq);
BOOL BASS_StreamFree(HSTREAM handle);
BOOL BASS_MusicFree(HMUSIC handle);

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode);    // (QWORD)-1 on failure
QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);  // (QWORD)-1 on failure
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode);
double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos); // negative on failure
BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info);
BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value);
DWORD BASS_ChannelIsActive(DWORD handle);
// Decodes up to `length` bytes into buffer. Returns the byte count, (DWORD)-1 on failure
// (BASS_ERROR_ENDED once a decoding stream has ended). Bytes read also go to an attached encoder.
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length);
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
BOOL BASS_ChannelPause(DWORD handle);
BOOL BASS_ChannelStop(DWORD handle);

// Encoder on a decoding stream: `cmdline` is split into an argument vector (double quotes group
// words) and started without a shell; its standard input receives a WAV header followed by the
// PCM of every later BASS_ChannelGetData on the stream. Returns 0 on failure.
HENCODE BASS_Encode_Start(DWORD handle, const char* cmdline, DWORD flags, void* proc, void* user);
// Tells the encoder end of input and waits for it. Returns FALSE with BASS_ERROR_ENCODER when the
// encoder exited with a failure or died; FALSE with BASS_ERROR_HANDLE when none was running.
BOOL BASS_Encode_Stop(DWORD handle);

// WMA encoding (WMA v2 in an ASF file, through FFmpeg).
// Zero-ended list of rates in bits per second the encoder accepts for this pair, highest first;
// nullptr when none. The list stays valid until the engine is freed.
const DWORD* BASS_WMA_EncodeGetRates(DWORD freq, DWORD chans, DWORD flags);
// `file` is a UTF-8 path.
HWMENCODE BASS_WMA_EncodeOpenFile(DWORD freq, DWORD chans, DWORD flags, DWORD bitrate, const char* file);
// form 0: UTF-8 text. An empty tag name with an empty text is accepted and ignored.
BOOL BASS_WMA_EncodeSetTag(HWMENCODE handle, const char* tag, const char* text, DWORD form);
BOOL BASS_WMA_EncodeWrite(HWMENCODE handle, const void* buffer, DWORD length);
BOOL BASS_WMA_EncodeClose(HWMENCODE handle);

// Engine settings of our own, outside the classic call set.
namespace sw::engine {
// SoundFont used for MIDI; empty = the Debian default locations. Takes effect for later opens.
void setSoundFontPath(const char* utf8Path);
// Folder searched for encoder programs before PATH (normally the program folder).
void setEncoderSearchDir(const char* utf8Path);
// Longest song a module or MIDI file may play before it is cut (seconds), so no stream is endless.
constexpr double kMaxSynthSeconds = 3600.0;

// How decoding a channel went: what it delivered against the length it stated when it was
// opened, and what the decoder had to skip. Tells a damaged source from a whole one.
struct DecodeReport {
    bool ended = false;             // the channel was read to its end
    double statedSeconds = 0.0;     // the length stated at open; 0 when it was unknown
    double deliveredSeconds = 0.0;  // audio delivered so far
    unsigned errors = 0;            // packets or frames the decoder could not decode
    double firstErrorSeconds = -1.0;  // where the first of them lay; -1 when none
    std::vector<std::string> messages;  // the first few distinct things FFmpeg said about it
    unsigned messageCount = 0;      // all of them
    std::string firstErrorMessage;  // the first of them that FFmpeg logged as an error
};
// FALSE (BASS_ERROR_HANDLE) when the handle is not open.
BOOL channelDecodeReport(DWORD handle, DecodeReport* report);

// FFmpeg messages (warnings and worse) that belong to no open channel go here, on any thread;
// nullptr (the default) drops them. They never reach the terminal.
void setUnownedLogSink(void (*sink)(int level, const char* text));
} // namespace sw::engine
