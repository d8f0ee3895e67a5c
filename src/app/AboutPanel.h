#pragma once
// The About panel's contents: picture, maker, product and version on one line, the description,
// the maker's notice with the web-site link, and Close.
#include <QLabel>
#include <QPushButton>
#include <QPixmap>
#include <QString>
#include <QUrl>
#include <QWidget>

namespace sw::app {

inline constexpr char kMakerName[] = "Orvane";
inline constexpr char kWebSiteName[] = "sonwright.example.org";
inline constexpr char kWebSiteUrl[] = "https://sonwright.example.org";

// "major.minor.0.revision" of this build, e.g. 1.0.0.4.
QString versionText();

// The program's picture (64 x 64), also the window's icon.
QPixmap programPicture();

// A label that opens its link when clicked (lblWebSite).
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);
signals:
    void clicked();
protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Reached by Tab like a link in a page: Enter, Return and Space follow it, and the focus
    // shows as a dotted frame around the text.
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The About controls the window wires.
struct AboutControls {
    QLabel* version = nullptr;        // lblVer
    LinkLabel* webSite = nullptr;     // lblWebSite
    QPushButton* close = nullptr;     // cmdCloseHelp
};

// Fills `frame` (483 x 246 pixels, a caption header of `headerHeight`) with the About controls.
AboutControls buildAboutPanel(QWidget* frame, int headerHeight);

} // namespace sw::app
