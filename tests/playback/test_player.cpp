// The preview player against the real engine, its sound captured by SDL's disk driver: which row
// Play picks, pause and resume, stop, stepping through the list, tracker modules, the error box.
#include "common/TestUtil.h"
#include "engine/bass.h"
#include "engine/EngineWrappers.h"
#include "filelist/FileList.h"
#include "lang/CaptionLookup.h"
#include "lang/MessageTable.h"
#include "playback/GridAccess.h"
#include "playback/Player.h"
#include "playback/PlayerWiring.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using sw::filelist::FileList;
using sw::playback::Player;
using sw::playback::SelectionModelGrid;

namespace {

constexpr int kRate = 44100;
constexpr int kFrameBytes = 4; // 16-bit stereo, the device's format
constexpr int kWaitMs = 30000;
// What may still be in flight between a call and the sound it changes, in frames.
constexpr qint64 kLatencyFrames = 16384;
constexpr qint64 kWindowFrames = 8192;
// Peak level below which a window counts as silent (full scale is 1).
constexpr double kSilence = 0.01;
const int kTones[] = {440, 1000, 2500, 700, 1500, 3100};

// A four-channel ProTracker module: one pattern with one note of a looped square-wave sample.
QByteArray makeModule()
{
    QByteArray mod;
    mod += QByteArray("sonwright test").leftJustified(20, '\0');
    constexpr int kSampleWords = 64;
    for (int s = 0; s < 31; ++s) {
        QByteArray header = QByteArray(s == 0 ? "square" : "").leftJustified(22, '\0');
        const int words = s == 0 ? kSampleWords : 0;
        header += char(words >> 8);
        header += char(words & 0xff);
        header += char(0);                     // finetune
        header += char(s == 0 ? 64 : 0);       // volume
        header += char(0);                     // repeat start (words)
        header += char(0);
        const int repeat = s == 0 ? kSampleWords : 1;
        header += char(repeat >> 8);
        header += char(repeat & 0xff);
        mod += header;
    }
    mod += char(1);   // song length
    mod += char(127);
    mod += QByteArray(128, '\0'); // order table: pattern 0
    mod += "M.K.";
    QByteArray pattern(1024, '\0');
    // Row 0, channel 0: sample 1, period 428 (C-2), no effect.
    pattern[0] = char(0x01);
    pattern[1] = char(0xAC);
    pattern[2] = char(0x10);
    pattern[3] = char(0x00);
    mod += pattern;
    QByteArray sample(kSampleWords * 2, '\0');
    for (int i = 0; i < sample.size(); ++i)
        sample[i] = char((i / 16) % 2 == 0 ? 100 : -100);
    mod += sample;
    return mod;
}

// Power of one frequency in a block of samples (Goertzel).
double tonePower(const std::vector<double>& x, double freq)
{
    const double w = 2 * std::numbers::pi * freq / kRate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (double v : x) {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

class PlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        capture = dir->filePath("output.raw");
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", capture.toUtf8());
        qputenv("SDL_DISKAUDIODELAY", "2");
        initResult = BASS_Init(1, kRate, 0, nullptr, nullptr);
        for (int i = 0; i < int(std::size(kTones)); ++i) {
            // One name with characters outside ASCII. The tones peak at 1/8 of full scale.
            const QString name = i == 1 ? QStringLiteral("tön %1 Hz.wav") : QStringLiteral("tone %1.wav");
            const QString path = dir->filePath(name.arg(kTones[i]));
            testutil::makeAudio(path,
                                QStringLiteral("sine=frequency=%1:duration=1:sample_rate=44100")
                                    .arg(kTones[i]),
                                {"-ac", "2"});
            tonePaths.append(path);
        }
    }
    static void TearDownTestSuite()
    {
        BASS_Free();
        delete dir;
        dir = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(initResult) << "engine error " << BASS_ErrorGetCode();
        for (const QString& path : tonePaths) {
            ASSERT_TRUE(QFileInfo::exists(path));
            ASSERT_TRUE(list.appendRow(path, "00:01", "1 KB", "Waiting Conversion"));
        }
        Player::Hooks hooks;
        hooks.showError = [this](const QString& text) { errors.append(text); };
        hooks.playEnabled = [this] { return playEnabled; };
        player = std::make_unique<Player>(grid, hooks);
    }
    void TearDown() override
    {
        player.reset();
        sw::lang::setLanguageDir(QString());
        sw::lang::setLanguageFile("English.ini");
    }

    // Clears the selection and makes `rows` selected (whole rows), with `active` as current row.
    void select(const QList<int>& rows, int activeRow = -1, int activeColumn = 2)
    {
        selection.clear();
        for (int r : rows)
            selection.select(list.index(r, 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (activeRow >= 0)
            selection.setCurrentIndex(list.index(activeRow, activeColumn),
                                      QItemSelectionModel::NoUpdate);
    }

    static qint64 captureSize() { return QFileInfo(capture).size(); }

    // The left channel of the sound written after everything already requested has reached the
    // device: skips what may still be in flight, then waits for a window of frames.
    static std::vector<double> listen()
    {
        const qint64 start = (captureSize() / kFrameBytes + kLatencyFrames) * kFrameBytes;
        const qint64 end = start + kWindowFrames * kFrameBytes;
        EXPECT_TRUE(QTest::qWaitFor([&] { return captureSize() >= end; }, kWaitMs));
        QFile f(capture);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        f.seek(start);
        const QByteArray raw = f.read(end - start);
        std::vector<double> left;
        for (qsizetype i = 0; i + 3 < raw.size(); i += kFrameBytes) {
            const auto v = static_cast<qint16>(quint8(raw[i]) | (quint8(raw[i + 1]) << 8));
            left.push_back(v / 32768.0);
        }
        return left;
    }

    static double peak(const std::vector<double>& x)
    {
        double m = 0;
        for (double v : x)
            m = std::max(m, std::abs(v));
        return m;
    }

    // The tone of kTones that dominates what is heard now; 0 for silence.
    static int heardTone()
    {
        const std::vector<double> x = listen();
        if (peak(x) < kSilence)
            return 0;
        int best = 0;
        double bestPower = -1;
        for (int f : kTones) {
            const double p = tonePower(x, f);
            if (p > bestPower) {
                bestPower = p;
                best = f;
            }
        }
        return best;
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline QString capture;
    static inline BOOL initResult = FALSE;
    static inline QStringList tonePaths;

    FileList list;
    QItemSelectionModel selection{&list};
    SelectionModelGrid grid{[this] { return &selection; }};
    std::unique_ptr<Player> player;
    QStringList errors;
    bool playEnabled = true;
};

TEST_F(PlayerTest, PlayPreviewsTheSelectedRow)
{
    select({1}, 1);
    player->onPlayClicked();
    EXPECT_EQ(player->playingFile(), tonePaths[1]);
    ASSERT_NE(player->playChannel(), 0u);
    EXPECT_EQ(BASS_ChannelIsActive(player->playChannel()), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(heardTone(), 1000);

    select({4});
    player->onPlayClicked();
    EXPECT_EQ(player->playingFile(), tonePaths[4]);
    EXPECT_EQ(heardTone(), 1500);
    // Looped: still sounding well after the one-second file ended.
    const QWORD pos = BASS_ChannelGetPosition(player->playChannel(), BASS_POS_BYTE);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return BASS_ChannelGetPosition(player->playChannel(), BASS_POS_BYTE) < pos;
    }, kWaitMs)); // the position wrapped to the start
    EXPECT_EQ(BASS_ChannelIsActive(player->playChannel()), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(heardTone(), 1500);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PlayerTest, PlayPicksTheLowestMarkedRow)
{
    struct Case {
        const char* what;
        QList<int> rows;
        int activeRow;
        int activeColumn;
        QList<std::pair<int, int>> cells; // single selected cells
        int expected;                      // -1: nothing plays
    };
    const Case cases[] = {
        {"rows 2 and 5, active among them", {1, 4}, 4, 2, {}, 4},
        {"rows 2 and 5, active row 2", {1, 4}, 1, 3, {}, 4},
        {"rows 2 and 5, active row below", {1, 4}, 5, 2, {}, 5},
        {"one selected cell, no active row", {}, -1, 0, {{2, 4}}, 2},
        {"active cell only", {}, 3, 5, {}, 3},
        {"selected cells in two rows", {}, -1, 0, {{0, 1}, {3, 2}}, 3},
        {"nothing", {}, -1, 0, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->PlayFile(tonePaths[0]); // something is playing beforehand
        const HCHANNEL before = player->playChannel();
        ASSERT_NE(before, 0u);
        const QString playingBefore = player->playingFile();
        select(c.rows, c.activeRow, c.activeColumn);
        for (const auto& [r, col] : c.cells)
            selection.select(list.index(r, col), QItemSelectionModel::Select);
        player->onPlayClicked();
        if (c.expected < 0) {
            // The old preview is stopped and stays stored; nothing else happens.
            EXPECT_EQ(player->playChannel(), before);
            EXPECT_EQ(BASS_ChannelIsActive(before), BASS_ACTIVE_STOPPED);
            EXPECT_EQ(player->playingFile(), playingBefore);
        } else {
            EXPECT_EQ(player->playingFile(), tonePaths[c.expected]);
            EXPECT_NE(player->playChannel(), before);
            EXPECT_EQ(BASS_ChannelIsActive(player->playChannel()), BASS_ACTIVE_PLAYING);
            // Every row holding a selected cell now has its CheckBox cell selected.
            for (const QModelIndex& i : selection.selectedIndexes())
                EXPECT_TRUE(selection.isSelected(list.index(i.row(), FileList::ColCheckBox)));
        }
        EXPECT_EQ(player->pauseCaption(), "Pause");
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PlayerTest, PauseResumeAndStop)
{
    player->onPauseClicked(); // idle: nothing
    EXPECT_EQ(player->pauseCaption(), "Pause");
    player->onStopClicked();  // idle: nothing
    EXPECT_EQ(player->playChannel(), 0u);

    select({2}, 2);
    player->onPlayClicked();
    const HCHANNEL ch = player->playChannel();
    ASSERT_NE(ch, 0u);
    EXPECT_EQ(heardTone(), 2500);

    player->onPauseClicked();
    EXPECT_EQ(player->pauseCaption(), "Resume");
    EXPECT_EQ(BASS_ChannelIsActive(ch), BASS_ACTIVE_PAUSED);
    const QWORD pausedAt = BASS_ChannelGetPosition(ch, BASS_POS_BYTE);
    EXPECT_EQ(heardTone(), 0);
    EXPECT_EQ(BASS_ChannelGetPosition(ch, BASS_POS_BYTE), pausedAt);

    player->onPauseClicked();
    EXPECT_EQ(player->pauseCaption(), "Pause");
    EXPECT_EQ(player->playChannel(), ch); // the same channel goes on
    EXPECT_EQ(heardTone(), 2500);

    player->onPauseClicked();
    EXPECT_EQ(player->pauseCaption(), "Resume");
    player->onStopClicked();
    EXPECT_EQ(player->playChannel(), 0u);
    EXPECT_EQ(player->pauseCaption(), "Pause");
    EXPECT_EQ(player->playingFile(), tonePaths[2]); // Stop keeps it
    EXPECT_EQ(heardTone(), 0);
    // The stopped channel was released.
    BASS_CHANNELINFO info;
    EXPECT_FALSE(BASS_ChannelGetInfo(ch, &info));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);

    // Play Next after Stop starts the row after the one last played.
    player->onPlayNextClicked();
    EXPECT_EQ(player->playingFile(), tonePaths[3]);
    EXPECT_EQ(heardTone(), 700);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PlayerTest, PlayNextAndPreviousWalkWithoutWrapping)
{
    const int last = list.rowCount() - 1;
    select({last - 1}, last - 1);
    player->onPlayClicked();
    player->onPlayNextClicked();
    EXPECT_EQ(player->playingFile(), tonePaths[last]);
    EXPECT_TRUE(selection.isRowSelected(last));
    EXPECT_FALSE(selection.isRowSelected(last - 1));
    EXPECT_FALSE(selection.isSelected(list.index(last - 1, FileList::ColCheckBox)));
    EXPECT_EQ(heardTone(), kTones[last]);

    // On the last row only the caption changes (even while paused).
    player->onPauseClicked();
    EXPECT_EQ(player->pauseCaption(), "Resume");
    const HCHANNEL ch = player->playChannel();
    player->onPlayNextClicked();
    EXPECT_EQ(player->pauseCaption(), "Pause");
    EXPECT_EQ(player->playChannel(), ch);
    EXPECT_EQ(player->playingFile(), tonePaths[last]);
    EXPECT_EQ(BASS_ChannelIsActive(ch), BASS_ACTIVE_PAUSED);
    player->onPauseClicked(); // "Pause" caption: pauses again, which the engine refuses
    EXPECT_EQ(errors, QStringList{"(Error code: 24)"});
    errors.clear();

    // Walk back to the first row, then once more.
    for (int row = last - 1; row >= 0; --row) {
        player->onPlayPrevClicked();
        EXPECT_EQ(player->playingFile(), tonePaths[row]);
        EXPECT_TRUE(selection.isRowSelected(row));
        EXPECT_FALSE(selection.isRowSelected(row + 1));
    }
    EXPECT_EQ(heardTone(), kTones[0]);
    const HCHANNEL first = player->playChannel();
    player->onPlayPrevClicked();
    EXPECT_EQ(player->playChannel(), first);
    EXPECT_EQ(player->playingFile(), tonePaths[0]);
    EXPECT_EQ(BASS_ChannelIsActive(first), BASS_ACTIVE_PLAYING);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PlayerTest, PlayNextWithNothingPlayedOrAPathNoLongerListed)
{
    player->onPlayNextClicked();
    EXPECT_EQ(player->playChannel(), 0u);
    player->PlayFile(dir->filePath("missing.wav")); // unopenable: nothing plays, no message
    EXPECT_EQ(player->playChannel(), 0u);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PlayerTest, TrackerModuleIsPreviewedAsMusic)
{
    const QString modPath = dir->filePath("tiny.mod");
    QFile mod(modPath);
    ASSERT_TRUE(mod.open(QIODevice::WriteOnly));
    mod.write(makeModule());
    mod.close();
    const HSTREAM asStream = sw::engine::CreateFileStream(modPath, BASS_SAMPLE_LOOP | BASS_SAMPLE_FX);
    if (asStream != 0) {
        BASS_StreamFree(asStream);
        GTEST_SKIP() << "the stream call accepts modules, so there is no fallback to exercise";
    }
    ASSERT_TRUE(list.appendRow(modPath, "00:01", "1 KB", "Waiting Conversion"));
    select({list.rowCount() - 1}, list.rowCount() - 1);
    player->onPlayClicked();
    const HCHANNEL ch = player->playChannel();
    ASSERT_NE(ch, 0u);
    BASS_CHANNELINFO info;
    ASSERT_TRUE(BASS_ChannelGetInfo(ch, &info));
    EXPECT_EQ(info.ctype & 0xf0000, BASS_CTYPE_MUSIC_MOD);
    EXPECT_TRUE(info.flags & BASS_SAMPLE_LOOP);
    EXPECT_GT(peak(listen()), kSilence);
    // Replacing it releases the module.
    player->PlayFile(tonePaths[0]);
    EXPECT_FALSE(BASS_ChannelGetInfo(ch, &info));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(PlayerTest, PauseToggleFollowsTheCurrentLanguage)
{
    QTemporaryDir langDir;
    QFile lang(langDir.filePath("Test.ini"));
    ASSERT_TRUE(lang.open(QIODevice::WriteOnly));
    lang.write("[Sonwright]\n10016=Pausa\n100016=Reanudar\n");
    lang.close();
    sw::lang::setLanguageDir(langDir.path());
    sw::lang::setLanguageFile("Test.ini");

    // The window owns the caption: the player reads and writes it through the hooks.
    QString caption = sw::lang::caption(sw::lang::msg::Pause);
    Player::Hooks hooks;
    hooks.pauseCaption = [&] { return caption; };
    hooks.setPauseCaption = [&](const QString& t) { caption = t; };
    hooks.showError = [this](const QString& text) { errors.append(text); };
    Player localized(grid, hooks);

    localized.PlayFile(tonePaths[1]);
    const HCHANNEL ch = localized.playChannel();
    for (int round = 0; round < 2; ++round) {
        localized.onPauseClicked();
        EXPECT_EQ(caption, "Reanudar");
        EXPECT_EQ(BASS_ChannelIsActive(ch), BASS_ACTIVE_PAUSED);
        localized.onPauseClicked();
        EXPECT_EQ(caption, "Pausa");
        EXPECT_EQ(BASS_ChannelIsActive(ch), BASS_ACTIVE_PLAYING);
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PlayerTest, EngineFailureShowsTheErrorCode)
{
    select({0}, 0);
    player->onPlayClicked();
    ASSERT_NE(player->playChannel(), 0u);
    select({});
    player->onPlayClicked(); // stops it; no row to play, so the stopped channel stays
    player->onPauseClicked();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QString("(Error code: %1)").arg(BASS_ERROR_NOPLAY));
    EXPECT_EQ(player->pauseCaption(), "Resume"); // the handler still changes the caption
    EXPECT_EQ(Player::engineErrorText(-1), "(Error code: -1)");
}

TEST_F(PlayerTest, DoubleClickPlaysOnlyWhilePlayIsEnabled)
{
    select({3}, 3);
    playEnabled = false;
    player->onGridDoubleClicked();
    EXPECT_EQ(player->playChannel(), 0u);
    playEnabled = true;
    player->onGridDoubleClicked();
    EXPECT_EQ(player->playingFile(), tonePaths[3]);
    EXPECT_NE(player->playChannel(), 0u);
}

TEST_F(PlayerTest, ButtonHooksDriveTheWindowsButtons)
{
    QPushButton cmdPause(sw::lang::caption(sw::lang::msg::Pause));
    QPushButton cmdPlay("Play");
    Player::Hooks hooks = sw::playback::buttonHooks(&cmdPause, &cmdPlay,
                                                    [this](const QString& t) { errors.append(t); });
    Player wired(grid, hooks);
    select({5}, 5);
    cmdPlay.setEnabled(false); // as during a conversion run
    wired.onGridDoubleClicked();
    EXPECT_EQ(wired.playChannel(), 0u);
    cmdPlay.setEnabled(true);
    wired.onGridDoubleClicked();
    ASSERT_NE(wired.playChannel(), 0u);
    EXPECT_EQ(heardTone(), kTones[5]);
    wired.onPauseClicked();
    EXPECT_EQ(cmdPause.text(), "Resume");
    EXPECT_EQ(heardTone(), 0);
    wired.onPauseClicked();
    EXPECT_EQ(cmdPause.text(), "Pause");
    EXPECT_EQ(heardTone(), kTones[5]);
    wired.stop(); // as the conversion run and "Remove Selected" do
    EXPECT_EQ(wired.playChannel(), 0u);
    EXPECT_EQ(heardTone(), 0);
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace
