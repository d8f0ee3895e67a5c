/*
 * Previews one audio file at a time through BASS, chosen from the grid's selection. The click
 * handlers for play, next and previous lead to PlaySelectedRow() or playNeighbour(), which pick a
 * row, remember its path in m_sPlayingFile and hand it to PlayFile(). At most one channel is held:
 * m_hPlayChannel is 0 when there is none, and m_channelIsMusic tells how to free it. The Pause
 * button's caption doubles as the paused state. previewState() and the text helpers after it turn
 * the channel's position into a status line.
 */
#include "playback/Player.h"

#include "engine/EngineWrappers.h"
#include "filelist/FileList.h"
#include "lang/MessageTable.h"
#include "playback/GridAccess.h"

#include <QFileInfo>
#include <QMessageBox>
#include <cmath>

namespace sw::playback {
namespace {

// Both kinds of channel loop, so a preview does not end by itself.
constexpr DWORD kStreamFlags = BASS_SAMPLE_LOOP | BASS_SAMPLE_FX;
constexpr DWORD kMusicFlags = BASS_SAMPLE_LOOP | BASS_MUSIC_RAMP;
constexpr int kColCheckBox = filelist::FileList::ColCheckBox;
constexpr int kColFilePath = filelist::FileList::ColFilePath;

void criticalBox(const QString& text)
{
    QMessageBox::critical(nullptr, QStringLiteral("Sonwright"), text, QMessageBox::Ok);
}

void informationBox(const QString& text)
{
    QMessageBox::information(nullptr, QStringLiteral("Sonwright"), text, QMessageBox::Ok);
}

} // namespace

QString pauseText() { return lang::caption(lang::msg::Pause); }
QString resumeText() { return lang::caption(lang::msg::Resume); }

// showError and showNotice get a default and are called without a test; the other hooks may stay
// empty and are checked at each use.
Player::Player(GridAccess& grid, Hooks hooks, QObject* parent)
    : QObject(parent), m_grid(grid), m_hooks(std::move(hooks)), m_ownPauseCaption(pauseText())
{
    if (!m_hooks.showError)
        m_hooks.showError = criticalBox;
    if (!m_hooks.showNotice)
        m_hooks.showNotice = informationBox;
}

Player::~Player()
{
    // The engine may already be freed at shutdown; freeing a dead handle is harmless.
    releaseChannel();
}

QString Player::noSoundDeviceText()
{
    return lang::caption(40440);
}

QString Player::engineErrorText(int code)
{
    return QStringLiteral("(Error code: %1)").arg(code);
}

QString Player::pauseCaption() const
{
    return m_hooks.pauseCaption ? m_hooks.pauseCaption() : m_ownPauseCaption;
}

void Player::setPauseCaption(const QString& text)
{
    if (m_hooks.setPauseCaption)
        m_hooks.setPauseCaption(text);
    else
        m_ownPauseCaption = text;
}

void Player::showEngineError()
{
    // BASS keeps only the code of the latest call, so no other BASS call may come between the
    // failed one and this.
    m_hooks.showError(engineErrorText(BASS_ErrorGetCode()));
}

void Player::releaseChannel()
{
    if (m_hPlayChannel == 0)
        return;
    // The handle must be freed by the function that matches how it was opened.
    if (m_channelIsMusic)
        BASS_MusicFree(m_hPlayChannel);
    else
        BASS_StreamFree(m_hPlayChannel);
    m_hPlayChannel = 0;
    m_channelIsMusic = false;
}

void Player::PlayFile(const QString& sFilePath)
{
    if (m_hooks.noSoundDevice && m_hooks.noSoundDevice()) {
        // The no-sound device would "play" without a sound and without an end: nothing starts,
        // and the user is told why once.
        if (!m_toldNoSound) {
            // Set before the notice, because a modal box runs its own event loop and another play
            // request could arrive while it is open.
            m_toldNoSound = true;
            m_hooks.showNotice(noSoundDeviceText());
        }
        return;
    }
    if (m_hPlayChannel != 0) {
        StopPlayback();
        // Nothing uses a replaced channel again; freeing it keeps one open file and one engine
        // channel however many rows are previewed in turn.
        releaseChannel();
    }
    // The file is tried as a sample stream first, then as a music module; m_channelIsMusic ends up
    // true only if the second attempt opened it.
    m_hPlayChannel = engine::CreateFileStream(sFilePath, kStreamFlags);
    m_channelIsMusic = false;
    if (m_hPlayChannel == 0) {
        m_hPlayChannel = engine::LoadMusicFile(sFilePath, kMusicFlags, 0);
        m_channelIsMusic = m_hPlayChannel != 0;
    }
    if (m_hPlayChannel != 0 && !BASS_ChannelPlay(m_hPlayChannel, FALSE))
        showEngineError();
}

void Player::PausePlayback()
{
    if (!BASS_ChannelPause(m_hPlayChannel))
        showEngineError();
}

void Player::ResumePlayback()
{
    // FALSE means no restart, so playback goes on from the paused position.
    if (!BASS_ChannelPlay(m_hPlayChannel, FALSE))
        showEngineError();
}

void Player::StopPlayback()
{
    if (!BASS_ChannelStop(m_hPlayChannel))
        showEngineError();
}

void Player::PlaySelectedRow()
{
    // Mark the active row and the active cell, so they count as marked below.
    const int activeRow = m_grid.activeRow();
    if (activeRow >= 0) {
        m_grid.selectCell(activeRow, kColFilePath);
        const int activeColumn = m_grid.activeColumn();
        if (activeColumn >= 0)
            m_grid.selectCell(activeRow, activeColumn);
    }
    // Every row holding a selected cell gets its CheckBox cell selected as the row's marker.
    for (const auto& [row, column] : m_grid.selectedCells()) {
        Q_UNUSED(column);
        m_grid.selectCell(row, kColCheckBox);
    }
    // The lowest marked row wins.
    for (int row = m_grid.rowCount() - 1; row >= 0; --row) {
        // Scanning from the end makes the highest row number win: with rows 1 and 4 marked, row 4
        // plays. If none is marked, m_sPlayingFile keeps its old value.
        if (m_grid.isCellSelected(row, kColCheckBox) || m_grid.isRowSelected(row)) {
            m_sPlayingFile = m_grid.filePath(row);
            PlayFile(m_sPlayingFile);
            return;
        }
    }
}

// Finds the current row by path, not by a stored number, so it still works after rows have moved.
// If a path occurs twice, next starts from its first row and previous from its last: with rows A,
// B, A and A playing, both lead to B.
void Player::playNeighbour(int step)
{
    if (m_sPlayingFile.isEmpty())
        return;
    const int count = m_grid.rowCount();
    int found = -1;
    if (step > 0) {
        for (int row = 0; row < count && found < 0; ++row)
            if (m_grid.filePath(row) == m_sPlayingFile)
                found = row;
    } else {
        for (int row = count - 1; row >= 0 && found < 0; --row)
            if (m_grid.filePath(row) == m_sPlayingFile)
                found = row;
    }
    const int target = found + step;
    // found needs its own test: with no match it is -1, and a step of +1 would give target 0,
    // which looks valid.
    if (found < 0 || target < 0 || target >= count)
        return; // no wrap-around: the current preview goes on
    m_grid.deselectRow(found);
    m_grid.deselectCell(found, kColCheckBox);
    m_grid.selectRow(target);
    m_sPlayingFile = m_grid.filePath(target);
    PlayFile(m_sPlayingFile);
}

void Player::PlayNextRow() { playNeighbour(+1); }
void Player::PlayPreviousRow() { playNeighbour(-1); }

void Player::onPlayClicked()
{
    if (m_hPlayChannel != 0)
        StopPlayback();
    PlaySelectedRow();
    setPauseCaption(pauseText());
}

// The caption decides between pausing and resuming, so the play, stop, next and previous handlers
// each set it back to the Pause text.
void Player::onPauseClicked()
{
    if (m_hPlayChannel == 0)
        return;
    // Compared with the current language's text, so the toggle works in every language.
    if (pauseCaption() == pauseText()) {
        PausePlayback();
        setPauseCaption(resumeText());
    } else {
        ResumePlayback();
        setPauseCaption(pauseText());
    }
}

void Player::onStopClicked()
{
    if (m_hPlayChannel == 0)
        return;
    StopPlayback();
    // m_sPlayingFile is kept, so next and previous still work from the stopped file.
    releaseChannel();
    setPauseCaption(pauseText());
}

void Player::onPlayNextClicked()
{
    setPauseCaption(pauseText());
    PlayNextRow();
}

void Player::onPlayPrevClicked()
{
    setPauseCaption(pauseText());
    PlayPreviousRow();
}

void Player::onGridDoubleClicked()
{
    if (!m_hooks.playEnabled || m_hooks.playEnabled())
        onPlayClicked();
}

} // namespace sw::playback

namespace sw::playback {

Player::PreviewState Player::previewState() const
{
    PreviewState state;
    if (m_hPlayChannel == 0)
        return state;
    const DWORD active = BASS_ChannelIsActive(m_hPlayChannel);
    // A stopped channel may still be held, so a nonzero handle alone does not mean a preview is
    // active.
    if (active == BASS_ACTIVE_STOPPED)
        return state;
    state.active = true;
    state.paused = active == BASS_ACTIVE_PAUSED;
    state.file = m_sPlayingFile;
    // BASS reports a failed position or length query as -1; the matching field then keeps its
    // default.
    constexpr QWORD kFailed = static_cast<QWORD>(-1);
    const QWORD position = BASS_ChannelGetPosition(m_hPlayChannel, BASS_POS_BYTE);
    const QWORD length = BASS_ChannelGetLength(m_hPlayChannel, BASS_POS_BYTE);
    if (position != kFailed)
        state.position = engine::BytesToSeconds(m_hPlayChannel, position);
    if (length != kFailed)
        state.length = engine::BytesToSeconds(m_hPlayChannel, length);
    return state;
}

// Whole seconds, rounded down: 75.9 gives 01:15 and 3725 gives 1:02:05. Negative, infinite and NaN
// values give 00:00.
QString previewClock(double seconds)
{
    const auto whole = static_cast<qint64>(std::isfinite(seconds) && seconds > 0 ? std::floor(seconds) : 0);
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (whole >= 3600)
        return QStringLiteral("%1:%2:%3").arg(whole / 3600).arg(two(whole / 60 % 60)).arg(two(whole % 60));
    return two(whole / 60) + QLatin1Char(':') + two(whole % 60);
}

QString previewLineText(const Player::PreviewState& state)
{
    if (!state.active)
        return {};
    const QString name = QFileInfo(state.file).fileName();
    // The preview loops, so the position shown stays within the file's length.
    double position = state.position;
    // A position of 130 in a file of 60 seconds is shown as 10. A length of 0 skips this, as there
    // is nothing to divide by.
    if (state.length > 0 && position > state.length)
        position = std::fmod(position, state.length);
    const QString clock = previewClock(position) + QStringLiteral(" / ") + previewClock(state.length);
    // Both values go in with one arg() call, so a %2 in the file name is not taken for a
    // placeholder.
    return state.paused
        ? lang::caption(40284).arg(name, clock)
        : lang::caption(40283).arg(name, clock);
}

} // namespace sw::playback
