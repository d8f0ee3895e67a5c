/*
 * Fills in tooltips from one static table that maps object names to a message id or a fixed
 * English text, plus an optional shortcut. applyTooltips joins text and shortcut for each row and
 * sets the result on the matching widgets below the root, then lets widgets that carry their own
 * tooltip id override it. setConvertTooltip changes the Convert buttons afterwards, so during a
 * run it must be called again after applyTooltips, which puts their idle texts back.
 */
#include "app/Tooltips.h"

#include "controls/TooltipId.h"
#include "lang/MessageTable.h"

#include <QAbstractButton>
#include <QWidget>

namespace sw::app {

namespace {

constexpr int kConvertAllTip = 40256;
constexpr int kConvertSelectedTip = 40257;
constexpr int kStopTip = 40259;
constexpr int kFormatTip = 40260;
constexpr char kFormatPrefix[] = "optFileFormat(";

// A row with id 0 needs a fixedText, as textOf has no other source. "MyButton1" with id 0, "Help"
// and Key_F1 ends up as "Help (F1)".
constexpr Tooltip kTooltips[] = {
    {"cmdAbout", 0, "About"},
    {"MyButton1", 0, "Help", Qt::Key_F1},
    {"cmdMinimize", 0, "Minimize"},
    {"cmdClose", 0, "Close", Qt::CTRL | Qt::Key_Q},
    {"cmdAddFile", 40240, nullptr, Qt::CTRL | Qt::Key_O},
    {"cmdAddFolder", 40241, nullptr, Qt::CTRL | Qt::SHIFT | Qt::Key_O},
    {"cmdAddVideoFile", 40242, nullptr},
    {"chkIncludeSubfolders", 40243, nullptr},
    {"chkSelectAll", 40244, nullptr, Qt::CTRL | Qt::Key_A},
    {"cmdRemove", 40245, nullptr, Qt::Key_Delete},
    {"cmdPlay", 40246, nullptr},
    {"cmdPause", 40247, nullptr},
    {"cmdStop", 40248, nullptr},
    {"cmdPlayPrev", 40249, nullptr},
    {"cmdPlayNext", 40250, nullptr},
    {"optSameFolder", 40251, nullptr},
    {"optOtherFolder", 40252, nullptr},
    {"chkKeepFolderStructure", 40253, nullptr},
    {"cmdBrowse", 40254, nullptr},
    {"cmdChangeFormat", 40255, nullptr},
    {"cmdConvert", kConvertAllTip, nullptr},
    {"cmdConvertSelected", kConvertSelectedTip, nullptr},
    {"chkShutdown", 40258, nullptr},
    {kFormatPrefix, kFormatTip, nullptr},
    {"chkCopyTags", 40261, nullptr},
    {"chkDamagedInputError", 40426, nullptr},
    {"cmdDefaults", 40262, nullptr},
    {"cmdHide", 40263, nullptr, Qt::Key_Escape},
    {"cmdCloseHelp", 40263, nullptr, Qt::Key_Escape},
    {"cmdDownloadWMF", 40268, nullptr},
    {"cmdOpenWMSite", 40269, nullptr},
    {"cmdAddCdTracks", 40330, nullptr},
    {"cmdOpenOutputFolder", 40331, nullptr},
    {"cmdNames", 40662, nullptr},
    {"chkNameFromTags", 40663, nullptr},
    {"chkSafeNames", 40664, nullptr},
    {"txtNamePattern", 40665, nullptr},
    {"cmbNamePattern", 40666, nullptr},
    {"lstNamePreview", 40667, nullptr},
    {"cmdNamesClose", 40669, nullptr},
    {"cmdLibrary", 40864, nullptr},
    {"cmbExistingOutputs", 40865, nullptr},
    {"chkPruneOutputs", 40866, nullptr},
    {"chkCopySameFormat", 40867, nullptr},
    {"chkNeverLossyToLossy", 40868, nullptr},
    {"chkCoverFiles", 40869, nullptr},
    {"chkPlaylist", 40870, nullptr},
    {"chkKeepTimes", 40871, nullptr},
    {"cmdLibraryClose", 40872, nullptr},
    {"cmbReplayGain", 40879, nullptr},
    {"chkReplayGainTruePeak", 40887, nullptr},
    {"cmbMaxRate", 40961, nullptr},
    {"cmbMaxBits", 40962, nullptr},
    {"cmbChannels", 40963, nullptr},
    {"cmbNormalize", 40898, nullptr},
    {"spnNormalizeLufs", 40898, nullptr},
    {"cmbSourcesAfter", 40939, nullptr},
};

// Key_unknown is the table's mark for no shortcut. Passed on as a key it would make a non-empty
// sequence, and withShortcut would append brackets to it.
QKeySequence sequenceOf(const Tooltip& t)
{
    return t.key.key() != Qt::Key_unknown ? QKeySequence(t.key) : QKeySequence();
}

QString textOf(const Tooltip& t)
{
    return t.id ? lang::caption(t.id) : QString::fromLatin1(t.fixedText);
}

} // namespace

std::span<const Tooltip> tooltipTable()
{
    return kTooltips;
}

// Matches the whole name, so a single format option's name is not found through the prefix row. An
// unlisted name gives an empty sequence.
QKeySequence shortcutOf(const char* name)
{
    for (const Tooltip& t : kTooltips)
        if (qstrcmp(t.name, name) == 0)
            return sequenceOf(t);
    return {};
}

QString withShortcut(const QString& text, const QKeySequence& shortcut)
{
    if (shortcut.isEmpty())
        return text;
    // The two-argument arg() replaces both markers in one pass, so a %1 inside the text itself
    // survives for a later arg().
    return QStringLiteral("%1 (%2)").arg(text, shortcut.toString(QKeySequence::NativeText));
}

void applyTooltips(QWidget* root)
{
    const auto widgets = root->findChildren<QWidget*>();
    for (const Tooltip& t : kTooltips) {
        const QString name = QString::fromLatin1(t.name);
        const QString text = withShortcut(textOf(t), sequenceOf(t));
        // This row's name is a prefix, so it needs startsWith instead of the equality test below.
        // The caption goes in without its mnemonic mark: "&Abc" is shown as "Abc", while the
        // button's own text is unchanged because text() returns a copy.
        if (t.id == kFormatTip) {
            // One text for every format, named by the option's own caption.
            for (QWidget* w : widgets)
                if (auto* b = qobject_cast<QAbstractButton*>(w); b && w->objectName().startsWith(name))
                    b->setToolTip(text.arg(b->text().remove(QLatin1Char('&'))));
            continue;
        }
        // For cmdOpenOutputFolder this drops the folder path that StatusLine::show adds, until the
        // line is next shown.
        for (QWidget* w : widgets)
            if (w->objectName() == name)
                w->setToolTip(text);
    }
    // Controls that name their tooltip themselves (a format's options).
    for (QWidget* w : widgets)
        if (const QVariant id = w->property(controls::kTooltipIdProperty); id.isValid())
            w->setToolTip(lang::caption(id.toInt()));
}

// While a run can be stopped both buttons share one text; otherwise every button but
// cmdConvertSelected gets the convert-all text.
void setConvertTooltip(QWidget* button, bool stops)
{
    const int id = stops ? kStopTip
                   : button->objectName() == QLatin1String("cmdConvertSelected") ? kConvertSelectedTip
                                                                                   : kConvertAllTip;
    button->setToolTip(lang::caption(id));
}

} // namespace sw::app
