#pragma once
// The slide that brings a panel (formats or About) up over the main frame and takes it down
// again. Positions are kept in twips, the unit the slide's steps and thresholds are tuned in;
// the widget's pixel geometry is derived from them (15 twips per logical pixel).
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;

namespace sw::app {

constexpr int kTwipsPerPixel = 15;
inline int twipsToPixels(double twips) { return qRound(twips / kTwipsPerPixel); }

class PanelSlide : public QObject {
    Q_OBJECT
public:
    static constexpr int kShownTop = 2715;      // a risen panel's resting top
    static constexpr int kUpStopBelow = 2650;   // the upward slide ends once the top passes this
    static constexpr int kUpSlowFrom = 3100;    // and slows down once the top has passed this
    static constexpr int kUpMinStep = 100;      // the step is not halved at or below this

    // mainFrame is disabled while a panel is up. Hidden panels rest at the bottom of the main
    // frame's container and are centred on the main frame, both as large as they are now.
    explicit PanelSlide(QWidget* mainFrame, QObject* parent = nullptr);
    // The same against a fixed window height in twips (a main frame without a container).
    PanelSlide(QWidget* mainFrame, int windowHeightTwips, QObject* parent = nullptr);

    // Parks a panel below the visible area, centred horizontally on a frame of width
    // mainWidthTwips by its own width. A parked panel is hidden; opening shows it, and it is
    // hidden again once it has fallen.
    void park(QWidget* panel, int mainWidthTwips, int panelWidthTwips, int panelHeightTwips);
    // Parks a panel at its current size, centred on the main frame's current width.
    void park(QWidget* panel);

    // Opening a panel: ignored (false) while a slide runs. The focus goes to `focus` inside the
    // panel at once (so a screen reader follows into it), and back to `opener` once the panel
    // has fallen again; either may be null.
    bool openPanel(QWidget* panel, QWidget* focus = nullptr, QWidget* opener = nullptr);
    // Closing the last opened panel: always starts the downward slide, also while rising.
    void closePanel();

    // "EDIT_FRAME_UP" or "EDIT_FRAME_DOWN"; any other mode only (re)starts the timer.
    void StartPanelSlide(const QString& sMode);
    // One tick of the slide timer (what the timer's timeout runs; tests call it directly).
    void tick();

    bool running() const { return m_timer.isActive(); }
    QTimer& timer() { return m_timer; }
    QWidget* moveFrame() const { return m_moveFrame; }
    QString moveObject() const { return m_moveObject; }
    int moveStep() const { return m_moveStep; }
    int moveInterval() const { return m_moveInterval; }
    int topTwips(const QWidget* panel) const;
    // Where hidden panels rest: the container's current height, or the fixed one.
    int windowHeightTwips() const;
    // The window changed size: parked panels move to its new bottom edge, and every panel is
    // centred on the main frame's new width. A panel that is up or sliding keeps its top.
    void followResize();

signals:
    // After each tick that moved the panel; and when a downward slide has finished.
    void moved(QWidget* panel, int topTwips);
    void closed(QWidget* panel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SlidePanelUp();
    void SlidePanelDown();
    void setTop(QWidget* panel, int topTwips);

    QPointer<QWidget> m_mainFrame;
    QPointer<QWidget> m_moveFrame;   // oMoveFrame
    QPointer<QWidget> m_opener;      // gets the focus back when the panel has fallen
    QTimer m_timer;                  // tmrAnimate
    QString m_moveObject;            // sMoveObject
    int m_moveStep = 0;              // iMoveStep
    int m_moveInterval = 10;         // iMoveInterval
    int m_windowHeight = 0;          // 0: follow the main frame's container
    QHash<const QWidget*, int> m_top;
    QList<QPointer<QWidget>> m_panels;  // every panel parked so far
    QHash<const QWidget*, double> m_left;  // twips; absent: centred on the main frame
};

} // namespace sw::app
