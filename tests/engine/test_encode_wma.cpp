// The WMA encoder calls: offered rates, writing a file with tags, failures.
#include "common/TestUtil.h"
#include "engine/WmaRates.h"
#include "engine/bass.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Builds interleaved signed 16-bit little-endian PCM of a 330 Hz sine, with the same sample in
// each channel. The size is frames * chans * 2 bytes, so 22050 Hz mono for 1.5 s gives 33075
// frames and 66150 bytes.
std::vector<char> tonePcm(int rate, int chans, double seconds)
{
    const int frames = static_cast<int>(rate * seconds);
    std::vector<char> pcm(static_cast<std::size_t>(frames) * chans * 2);
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * 330.0 * i / rate));
        for (int c = 0; c < chans; ++c) {
            // Byte offset of one sample: frame 3, channel 1 of a stereo buffer lands at (3 * 2 +
            // 1) * 2 = 14.
            const std::size_t at = (static_cast<std::size_t>(i) * chans + c) * 2;
            pcm[at] = static_cast<char>(v & 0xFF);
            pcm[at + 1] = static_cast<char>((v >> 8) & 0xFF);
        }
    }
    return pcm;
}

// Reads the container's tags back through ffprobe's JSON. Output that does not parse ends as an
// empty object, so the lookups yield empty strings and the comparisons fail instead of crashing.
QJsonObject formatTags(const QString& path)
{
    QByteArray out;
    testutil::run("ffprobe", {"-v", "error", "-show_entries", "format_tags", "-of", "json", path}, &out);
    const QJsonObject tags = QJsonDocument::fromJson(out).object()["format"].toObject()["tags"].toObject();
    QJsonObject lower; // ffprobe keeps the case the file uses; compare without it
    for (auto it = tags.begin(); it != tags.end(); ++it)
        lower[it.key().toLower()] = it.value();
    return lower;
}

} // namespace

// Checks the offered list from both sides: what is in it must be accepted, and the candidates not
// in it must be refused.
TEST(WmaRates, OnlyRatesTheEncoderAcceptsHighestFirst)
{
    for (const auto& [freq, chans] : std::vector<std::pair<DWORD, DWORD>>{{22050, 1}, {44100, 2}, {8000, 2}, {48000, 1}}) {
        const DWORD* rates = BASS_WMA_EncodeGetRates(freq, chans, BASS_WMA_ENCODE_STANDARD);
        ASSERT_NE(rates, nullptr) << freq << "/" << chans;
        std::vector<DWORD> list;
        // The array has no separate length; a zero entry ends it.
        for (const DWORD* p = rates; *p; ++p)
            list.push_back(*p);
        ASSERT_FALSE(list.empty());
        // Strictly greater, so a duplicated rate fails as well as a wrong order.
        for (std::size_t i = 1; i < list.size(); ++i)
            EXPECT_GT(list[i - 1], list[i]);
        for (const DWORD r : list)
            EXPECT_TRUE(sw::engine::wmaEncoderAccepts(freq, chans, r)) << r;
        // Every candidate left out is one the encoder refuses.
        for (const DWORD r : sw::engine::wmaCandidateRates()) {
            if (std::find(list.begin(), list.end(), r) == list.end()) {
                EXPECT_FALSE(sw::engine::wmaEncoderAccepts(freq, chans, r)) << r;
            }
        }
        // The same list comes back (cached).
        EXPECT_EQ(BASS_WMA_EncodeGetRates(freq, chans, BASS_WMA_ENCODE_STANDARD), rates);
    }
}

TEST(WmaRates, NoneForUnsupportedInputs)
{
    // Six channels, a 192000 Hz rate and a zero rate each give a null pointer, not an empty list.
    EXPECT_EQ(BASS_WMA_EncodeGetRates(44100, 6, BASS_WMA_ENCODE_STANDARD), nullptr);
    EXPECT_EQ(BASS_WMA_EncodeGetRates(192000, 2, BASS_WMA_ENCODE_STANDARD), nullptr);
    EXPECT_EQ(BASS_WMA_EncodeGetRates(0, 2, BASS_WMA_ENCODE_STANDARD), nullptr);
}

TEST(WmaEncode, WritesAFileWithTagsInOddBlockSizes)
{
    QTemporaryDir dir;
    // The colon and the umlaut check that the UTF-8 name is taken literally as a local path.
    const QString path = dir.filePath("tagged: ü.wma");
    const HWMENCODE h = BASS_WMA_EncodeOpenFile(22050, 1, BASS_WMA_ENCODE_STANDARD, 32000, path.toUtf8().constData());
    ASSERT_NE(h, 0u);
    const std::vector<std::pair<const char*, const char*>> tags{
        {"Title", "Ein Lied"}, {"Author", "Künstler"}, {"WM/AlbumTitle", "Album"},
        {"Description", "Beschreibung"}, {"Rating", "5"}, {"Copyright", "(c) 2024"},
        {"WM/Genre", "Folk"}, {"WM/Year", "2024"}};
    for (const auto& [name, text] : tags)
        EXPECT_TRUE(BASS_WMA_EncodeSetTag(h, name, text, 0)) << name;
    EXPECT_TRUE(BASS_WMA_EncodeSetTag(h, "", "", 0));
    const auto pcm = tonePcm(22050, 1, 1.5);
    std::size_t at = 0;
    // In 16-bit mono, 20001 bytes are 10000 samples plus the low byte of the next one, which has
    // to be joined with the first byte of the following block. The 66150 bytes go out as three
    // full blocks and a last one of 6147.
    const std::size_t step = 20001; // odd, so samples straddle blocks
    while (at < pcm.size()) {
        const std::size_t n = std::min(step, pcm.size() - at);
        ASSERT_TRUE(BASS_WMA_EncodeWrite(h, pcm.data() + at, static_cast<DWORD>(n)));
        at += n;
    }
    // Tags can no longer be added once audio was written.
    EXPECT_FALSE(BASS_WMA_EncodeSetTag(h, "Title", "late", 0));
    // Closing has to come before the probes below, which need the finished file. It also ends the
    // handle, so a second close is refused.
    ASSERT_TRUE(BASS_WMA_EncodeClose(h));
    EXPECT_FALSE(BASS_WMA_EncodeClose(h));

    EXPECT_EQ(testutil::probe(path, "stream=codec_name"), "wmav2");
    EXPECT_EQ(testutil::probe(path, "stream=sample_rate"), "22050");
    EXPECT_EQ(testutil::probe(path, "stream=channels"), "1");
    EXPECT_NEAR(testutil::probe(path, "format=duration").toDouble(), 1.5, 0.2);
    // Some names change on the way: Author reads back as artist, WM/AlbumTitle as album,
    // Description as comment and WM/Genre as genre. WM/Year keeps its name and is only lowercased
    // by formatTags.
    const QJsonObject t = formatTags(path);
    EXPECT_EQ(t["title"].toString(), "Ein Lied");
    EXPECT_EQ(t["artist"].toString(), "Künstler");
    EXPECT_EQ(t["album"].toString(), "Album");
    EXPECT_EQ(t["comment"].toString(), "Beschreibung");
    EXPECT_EQ(t["rating"].toString(), "5");
    EXPECT_EQ(t["copyright"].toString(), "(c) 2024");
    EXPECT_EQ(t["genre"].toString(), "Folk");
    EXPECT_EQ(t["wm/year"].toString(), "2024");
}

// A missing folder, an impossible bitrate (all bits set, 4294967295) and six channels must each
// yield handle 0.
TEST(WmaEncode, OpenFailures)
{
    QTemporaryDir dir;
    EXPECT_EQ(BASS_WMA_EncodeOpenFile(44100, 2, BASS_WMA_ENCODE_STANDARD, 128000,
                                      (dir.path() + "/missing/x.wma").toUtf8().constData()), 0u);
    EXPECT_EQ(BASS_WMA_EncodeOpenFile(44100, 2, BASS_WMA_ENCODE_STANDARD, static_cast<DWORD>(-1),
                                      dir.filePath("x.wma").toUtf8().constData()), 0u);
    EXPECT_EQ(BASS_WMA_EncodeOpenFile(44100, 6, BASS_WMA_ENCODE_STANDARD, 128000,
                                      dir.filePath("y.wma").toUtf8().constData()), 0u);
    EXPECT_FALSE(BASS_WMA_EncodeWrite(12345, "ab", 2));
}

// On Linux /dev/full opens normally but fails each write with "no space left", so the open must
// succeed and the error has to surface later.
TEST(WmaEncode, FullDiskIsAFailure)
{
    const HWMENCODE h = BASS_WMA_EncodeOpenFile(44100, 2, BASS_WMA_ENCODE_STANDARD, 128000, "/dev/full");
    ASSERT_NE(h, 0u);
    const auto pcm = tonePcm(44100, 2, 2.0);
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i)
        ok = BASS_WMA_EncodeWrite(h, pcm.data(), static_cast<DWORD>(pcm.size()));
    // Close runs even after a failed write, so the handle is given back either way.
    const bool closed = BASS_WMA_EncodeClose(h);
    // Buffering may delay the disk error until the close, so it is enough that one of the two
    // steps reports it.
    EXPECT_FALSE(ok && closed);
}
