#include "app/Theme.h"

#include "app/Frame.h"
#include "controls/Slider.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVariant>

namespace sw::app {

namespace {
QString rgb(const QColor& c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

bool isLine(const QWidget* w)
{
    const auto* f = qobject_cast<const QFrame*>(w);
    return f && !qobject_cast<const Frame*>(w) && !qobject_cast<const QLabel*>(w)
           && !qobject_cast<const QAbstractScrollArea*>(w)
           && (f->frameShape() == QFrame::HLine || f->frameShape() == QFrame::VLine);
}

} // namespace

QString buttonStyleSheet(const Theme& theme, const QColor& hover)
{
    // Back, disabled back and focus back take the theme's back colour. The border is drawn in
    // the shade colour: a border in the back colour would leave a button invisible on a frame
    // body of that same colour.
    return QStringLiteral(
               "QPushButton { background-color: %1; border: 1px solid %2; border-radius: 3px;"
               " color: black; padding: 1px 4px; }"
               // The focus keeps the back colour; a thicker border in the theme's border
               // colour shows which button Enter and Space would press.
               "QPushButton:focus { background-color: %1; border: 2px solid %5; padding: 0px 3px; }"
               "QPushButton:hover { background-color: %3; }"
               "QPushButton:pressed { background-color: %4; }"
               "QPushButton:disabled { background-color: %1; color: rgb(150,110,110); }"
               "QToolTip { background-color: %1; color: black; border: 1px solid %5; }")
        .arg(rgb(theme.back), rgb(theme.shade), rgb(hover), rgb(theme.shade), rgb(theme.border));
}

void ApplyColorTheme(QWidget* window, const Theme& theme)
{
    const auto widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        const QString name = w->objectName();
        if (name == QLatin1String("ComboLang"))
            continue;
        if (name == QLatin1String("frNames") || name == QLatin1String("frLibrary")) {
            // The names and library boxes lie over the list: the panels' body colour inside the
            // border colour.
            w->setStyleSheet(QStringLiteral("#%3 { background-color: %1; border: 2px solid %2; }")
                                 .arg(rgb(theme.back), rgb(theme.border), name));
        } else if (auto* frame = qobject_cast<Frame*>(w)) {
            if (name == QLatin1String("MyFrame1"))
                continue;
            Frame::Colors c;
            c.bodyTopLeft = theme.back;
            c.bodyBottomLeft = theme.back;
            c.bodyBottomRight = theme.shade;
            c.border = theme.border;
            c.captionInk = theme.ink;
            c.headerTopLeft = theme.shade;
            c.headerBottomLeft = theme.border;
            frame->setColors(c);
        } else if (qobject_cast<QPushButton*>(w)) {
            // Title-bar buttons carry their own hover colour.
            const QVariant hover = w->property("swHoverColor");
            w->setStyleSheet(buttonStyleSheet(theme, hover.isValid() ? hover.value<QColor>()
                                                                     : theme.shade));
        } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) {
            QPalette pal = w->palette();
            pal.setColor(QPalette::Base, theme.back);
            pal.setColor(QPalette::Button, theme.back);
            w->setPalette(pal);
        } else if (qobject_cast<QTableView*>(w)) {
            QPalette pal = w->palette();
            pal.setColor(QPalette::Base, theme.back);
            pal.setColor(QPalette::AlternateBase, theme.back);
            w->setPalette(pal);
        } else if (auto* slider = qobject_cast<controls::Slider*>(w)) {
            slider->setBackColor(theme.back);
            slider->setForeColor2(theme.back);
            slider->setForeColor(kSliderForeColor);
        } else if (qobject_cast<QLabel*>(w)) {
            // Labels are transparent: the back colour is set but never shows.
            QPalette pal = w->palette();
            pal.setColor(QPalette::Window, theme.ink);
            w->setPalette(pal);
            w->setAutoFillBackground(false);
        } else if (isLine(w)) {
            QPalette pal = w->palette();
            pal.setColor(QPalette::WindowText, theme.ink);
            pal.setColor(QPalette::Dark, theme.ink);
            pal.setColor(QPalette::Light, theme.ink);
            pal.setColor(QPalette::Mid, theme.ink);
            w->setPalette(pal);
        }
    }
}

} // namespace sw::app
