#pragma once
// The preview player behind the five buttons under the grid (Play, Pause/Resume, Stop, Play Next,
// Play Previous) and the grid's double-click. It drives one looped preview channel of the audio
// engine and knows rows only through the grid (GridAccess).
//
// Wiring by the main window:
//   cmdPlay clicked      -> onPlayClicked()
//   cmdPause clicked     -> onPauseClicked()
//   cmdStop clicked      -> onStopClicked()   (also run by the conversion run before it starts and
//                                              by "Remove Selected" for the playing row: stop())
//   cmdPlayNext clicked  -> onPlayNextClicked()
//   cmdPlayPrev clicked  -> onPlayPrevClicked()
//   grid double-clicked  -> onGridDoubleClicked()
// and the seams of Hooks: cmdPause's caption (read and written), cmdPlay's enabled state, and the
// critical error box.
#include "engine/bass.h"

#include <QObject>
#include <QString>
#include <functional>

namespace sw::playback {

class GridAccess;

class Player : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Current caption of cmdPause, and setting it. Left empty, the player keeps the caption
        // itself (pauseCaption()).
        std::function<QString()> pauseCaption;
        std::function<void(const QString&)> setPauseCaption;
        // Whether cmdPlay is enabled (a double-click plays only then). Empty: always enabled.
        std::function<bool()> playEnabled;
        // Critical-error box with an OK button, titled with the application's title.
        // Empty: a QMessageBox.
        std::function<void(const QString& text)> showError;
        // True when the engine runs without a sound device: nothing is previewed, and the first
        // request to play says why through showNotice (an information box). Empty: a device.
        std::function<bool()> noSoundDevice;
        std::function<void(const QString& text)> showNotice;
    };

    // `grid` must outlive the player.
    explicit Player(GridAccess& grid, Hooks hooks = {}, QObject* parent = nullptr);
    ~Player() override;

    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Button handlers.
    void onPlayClicked();
    void onPauseClicked();
    void onStopClicked();
    void onPlayNextClicked();
    void onPlayPrevClicked();
    void onGridDoubleClicked();
    // The Stop button's handler, for the conversion run and "Remove Selected".
    void stop() { onStopClicked(); }

    // Starts previewing a file, replacing any preview (the old channel is stopped and released).
    void PlayFile(const QString& sFilePath);
    void PausePlayback();
    void ResumePlayback();
    void StopPlayback();
    void PlaySelectedRow();
    void PlayNextRow();
    void PlayPreviousRow();

    HCHANNEL playChannel() const { return m_hPlayChannel; }

    // What the preview is doing now, for the line under the grid and the row's play marker.
    struct PreviewState {
        bool active = false;  // a preview channel is playing or paused
        bool paused = false;
        QString file;
        double position = 0.0;  // seconds
        double length = 0.0;    // seconds; 0 when unknown
    };
    PreviewState previewState() const;
    const QString& playingFile() const { return m_sPlayingFile; }
    QString pauseCaption() const;

    // The notice shown once when something should play and there is no sound device.
    static QString noSoundDeviceText();

    // The error box text for an engine error code: "(Error code: N)".
    static QString engineErrorText(int code);

private:
    void setPauseCaption(const QString& text);
    void showEngineError();
    void releaseChannel();
    void playNeighbour(int step);

    GridAccess& m_grid;
    Hooks m_hooks;
    HCHANNEL m_hPlayChannel = 0;
    bool m_channelIsMusic = false;
    bool m_toldNoSound = false;
    QString m_sPlayingFile;
    QString m_ownPauseCaption;
};

// "Playing song.flac 01:23 / 03:00", "Paused song.flac 01:23 / 03:00"; empty when nothing plays.
QString previewLineText(const Player::PreviewState& state);
// "01:23", or "1:02:03" from an hour on.
QString previewClock(double seconds);

// Texts of the pause button.
QString pauseText();   // message 10016 "Pause"
QString resumeText();  // message 100016 "Resume"

} // namespace sw::playback
