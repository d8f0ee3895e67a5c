/*
 * Fits a caption by measuring it against the text rectangle that the control has at a given size,
 * and applies the first font and line count that fit. fitCaption records the control's own font
 * and wrapping, gets the caption from givenCaption, measures with fitsIn and applies the outcome
 * with setShown. This state is kept in dynamic properties on the control itself, so a later fit
 * starts from the recorded values and not from the result of the one before. captionFits measures
 * the same way but changes nothing.
 */
#include "controls/CaptionFit.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVariant>

#include <algorithm>

namespace sw::controls {

namespace {

// Properties a fitted control carries: its own font before any fit (and whether it was set on
// the control or inherited), a label's own word wrap, and the caption behind a broken text.
constexpr char kBaseFont[] = "swFitBaseFont";
constexpr char kBaseFontSet[] = "swFitBaseFontSet";
constexpr char kBaseWrap[] = "swFitBaseWrap";
// Set together with kShown, and only while a button shows a broken caption; kShown lets
// givenCaption tell whether that text is still in place.
constexpr char kGiven[] = "swFitGiven";
constexpr char kShown[] = "swFitShown";
constexpr char kNoFit[] = "swNoFit";

// Font steps between the control's own size and the smallest allowed.
constexpr int kSteps = 6;

enum class Kind { Other, Push, Check, Radio, Label };

Kind kindOf(const QWidget* w)
{
    if (qobject_cast<const QPushButton*>(w))
        return Kind::Push;
    if (qobject_cast<const QCheckBox*>(w))
        return Kind::Check;
    if (qobject_cast<const QRadioButton*>(w))
        return Kind::Radio;
    if (qobject_cast<const QLabel*>(w))
        return Kind::Label;
    return Kind::Other;
}

// Kind::Other must be ruled out by the caller: whatever is not a label is cast to QAbstractButton
// without a check.
QString textOf(const QWidget* w, Kind kind)
{
    if (kind == Kind::Label)
        return static_cast<const QLabel*>(w)->text();
    return static_cast<const QAbstractButton*>(w)->text();
}

// The rectangle a control of `room` draws its text in, as its style lays it out.
QRect textRect(const QWidget* w, Kind kind, QSize room, const QFont& font, const QString& text)
{
    const QRect whole(QPoint(0, 0), room);
    if (kind == Kind::Label) {
        const auto* l = static_cast<const QLabel*>(w);
        QRect r = whole.marginsRemoved(l->contentsMargins());
        const int frame = l->frameWidth();
        const int margin = l->margin();
        r.adjust(frame + margin, frame + margin, -frame - margin, -frame - margin);
        int indent = l->indent();
        // A negative indent leaves the choice to the label, which then indents by half an "x" if
        // it has a frame.
        if (indent < 0 && frame > 0)
            indent = QFontMetrics(font).horizontalAdvance(QLatin1Char('x')) / 2;
        // fitsIn compares sizes only, so the indent is taken off the width or height without
        // moving the rectangle to the proper side.
        if (indent > 0) {
            const Qt::Alignment a = l->alignment();
            if (a & (Qt::AlignLeft | Qt::AlignRight))
                r.setWidth(r.width() - indent);
            if (a & (Qt::AlignTop | Qt::AlignBottom))
                r.setHeight(r.height() - indent);
        }
        return r;
    }
    QStyleOptionButton opt;
    // initFrom copies the widget's present rectangle and font metrics, so the values being tried
    // have to be set after it.
    opt.initFrom(w);
    opt.rect = whole;
    opt.text = text;
    opt.fontMetrics = QFontMetrics(font);
    opt.iconSize = static_cast<const QAbstractButton*>(w)->iconSize();
    const QStyle::SubElement element = kind == Kind::Push    ? QStyle::SE_PushButtonContents
                                       : kind == Kind::Check ? QStyle::SE_CheckBoxContents
                                                             : QStyle::SE_RadioButtonContents;
    return w->style()->subElementRect(element, &opt, w);
}

bool fitsIn(const QWidget* w, Kind kind, QSize room, const QFont& font, const QString& text, bool wrap)
{
    const QRect r = textRect(w, kind, room, font, text);
    const QFontMetrics fm(font);
    QSize needed;
    if (kind == Kind::Label) {
        const auto* l = static_cast<const QLabel*>(w);
        int flags = Qt::AlignLeft | Qt::AlignTop;
        if (wrap)
            flags |= Qt::TextWordWrap;
        // Only a label with a buddy treats "&" as a shortcut mark; without one the character is
        // drawn and takes up width.
        if (l->buddy())
            flags |= Qt::TextShowMnemonic;
        // The height is practically unbounded here, so wrapped text reports all the height it
        // needs and the comparison below decides.
        needed = fm.boundingRect(QRect(0, 0, r.width(), 1 << 20), flags, text).size();
    } else {
        needed = fm.size(Qt::TextShowMnemonic, text);
    }
    return needed.width() <= r.width() && needed.height() <= r.height();
}

QFont scaled(const QFont& base, double scale)
{
    QFont f = base;
    // A font sized in pixels has a point size of -1 and is scaled in whole pixels instead: 13 px
    // at 0.85 gives 11.05, so 11.
    if (base.pointSizeF() > 0)
        f.setPointSizeF(base.pointSizeF() * scale);
    else
        f.setPixelSize(std::max(1, qRound(base.pixelSize() * scale)));
    return f;
}

// A button's caption on two lines: broken at the blank that leaves the shorter longest line.
QString brokenInTwo(const QString& text, const QFont& font)
{
    const QFontMetrics fm(font);
    // Stays null when no break leaves text on both sides, which fitCaption tests for. With letters
    // of equal width, "Add to list now" has longest lines of 11, 8 and 11 at its three blanks, so
    // it breaks after "to"; on a tie the earlier blank wins.
    QString best;
    int bestWidth = 0;
    for (qsizetype i = text.indexOf(QLatin1Char(' ')); i > 0; i = text.indexOf(QLatin1Char(' '), i + 1)) {
        const QString first = text.left(i).trimmed();
        const QString second = text.mid(i + 1).trimmed();
        if (first.isEmpty() || second.isEmpty())
            continue;
        const int width = std::max(fm.size(Qt::TextShowMnemonic, first).width(),
                                   fm.size(Qt::TextShowMnemonic, second).width());
        if (best.isNull() || width < bestWidth) {
            best = first + QLatin1Char('\n') + second;
            bestWidth = width;
        }
    }
    return best;
}

void rememberOwnState(QWidget* w, Kind kind)
{
    // Only the first fit records. Later the control may be wearing a reduced font, and taking that
    // as its own would shrink the caption further with every fit.
    if (w->property(kBaseFont).isValid())
        return;
    w->setProperty(kBaseFont, w->font());
    w->setProperty(kBaseFontSet, w->testAttribute(Qt::WA_SetFont));
    if (kind == Kind::Label)
        w->setProperty(kBaseWrap, static_cast<QLabel*>(w)->wordWrap());
}

// A null `font` means the control's own font, set again or inherited again depending on
// kBaseFontSet. Values are compared before they are set, so repeating a fit with the same outcome
// does not touch the control.
void setShown(QWidget* w, Kind kind, const QFont* font, const QString& given, const QString& shown, bool wrap)
{
    if (font) {
        if (w->font() != *font || !w->testAttribute(Qt::WA_SetFont))
            w->setFont(*font);
    } else if (w->property(kBaseFontSet).toBool()) {
        const QFont own = w->property(kBaseFont).value<QFont>();
        if (w->font() != own)
            w->setFont(own);
    } else if (w->testAttribute(Qt::WA_SetFont)) {
        w->setFont(QFont());  // inherited again, as it was
    }
    // A label breaks its lines by word wrap and its text is left as it is, so it needs no kGiven
    // and kShown.
    if (kind == Kind::Label) {
        auto* l = static_cast<QLabel*>(w);
        if (l->wordWrap() != wrap)
            l->setWordWrap(wrap);
        return;
    }
    auto* b = static_cast<QAbstractButton*>(w);
    if (b->text() != shown)
        b->setText(shown);
    if (shown != given) {
        w->setProperty(kGiven, given);
        w->setProperty(kShown, shown);
    } else {
        // Setting an invalid QVariant removes a dynamic property, so givenCaption goes back to
        // reading the text itself.
        w->setProperty(kGiven, QVariant());
        w->setProperty(kShown, QVariant());
    }
}

} // namespace

QString givenCaption(const QWidget* control)
{
    const Kind kind = kindOf(control);
    if (kind == Kind::Other)
        return {};
    const QString text = textOf(control, kind);
    // If the text was changed after the fit, it no longer equals kShown, and the new text is the
    // caption.
    const QVariant shown = control->property(kShown);
    if (shown.isValid() && shown.toString() == text)
        return control->property(kGiven).toString();
    return text;
}

void excludeFromFitting(QWidget* control)
{
    control->setProperty(kNoFit, true);
}

bool captionFits(const QWidget* control, QSize room)
{
    const Kind kind = kindOf(control);
    if (kind == Kind::Other)
        return true;
    const QString text = textOf(control, kind);
    if (text.isEmpty())
        return true;
    // The wrapping and font are the current ones, which may come from an earlier fit, not the
    // recorded ones.
    const bool wrap = kind == Kind::Label && static_cast<const QLabel*>(control)->wordWrap();
    return fitsIn(control, kind, room, control->font(), text, wrap);
}

CaptionFitResult fitCaption(QWidget* control, QSize room)
{
    const Kind kind = kindOf(control);
    // The default result says that the caption fits, though nothing was measured.
    if (kind == Kind::Other || control->property(kNoFit).toBool())
        return {};
    rememberOwnState(control, kind);
    const QString given = givenCaption(control);
    const bool ownWrap = kind == Kind::Label && control->property(kBaseWrap).toBool();
    // This also undoes an earlier fit: when the room has grown or the caption is shorter, the
    // control gets back its own font, wrapping and unbroken text.
    if (given.isEmpty() || fitsIn(control, kind, room, control->property(kBaseFont).value<QFont>(), given, ownWrap)) {
        setShown(control, kind, nullptr, given, given, ownWrap);
        return {};
    }
    const QFont own = control->property(kBaseFont).value<QFont>();
    // One line is tried at all sizes before two lines are tried at any, so a smaller font is
    // preferred to a break. The second round starts at full size again.
    for (int lines = 1; lines <= 2; ++lines) {
        // A label that wraps by itself has nothing more to try on a second round.
        if (lines == 2 && ownWrap)
            break;
        for (int step = 0; step <= kSteps; ++step) {
            // Steps run evenly from 1.0 to kMinCaptionScale: step 3 gives 1 - 3 * 0.15 / 6 =
            // 0.925, which makes a 12 point font 11.1 points.
            const double scale = 1.0 - step * (1.0 - kMinCaptionScale) / kSteps;
            const QFont font = scaled(own, scale);
            QString shown = given;
            bool wrap = ownWrap;
            if (lines == 2) {
                if (kind == Kind::Label) {
                    wrap = true;
                } else {
                    // Chosen anew at each step, since the widths that decide the best blank depend
                    // on the font.
                    shown = brokenInTwo(given, font);
                    if (shown.isNull())
                        break;  // one word: nothing to break at
                }
            }
            if (fitsIn(control, kind, room, font, shown, wrap)) {
                // At full size no font is set, so a control that inherits its font goes on
                // following its parent's.
                if (step == 0)
                    setShown(control, kind, nullptr, given, shown, wrap);
                else
                    setShown(control, kind, &font, given, shown, wrap);
                return {true, scale, lines};
            }
        }
    }
    // Nothing fits: the control keeps its own font and the whole text, and the check says so.
    setShown(control, kind, nullptr, given, given, ownWrap);
    return {false, 1.0, 1};
}

} // namespace sw::controls
