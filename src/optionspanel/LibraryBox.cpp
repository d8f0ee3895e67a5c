/*
 * Builds the box of controls that decides what a run does with existing outputs and library
 * extras, and converts its state to and from a Choices value. The constructor creates the children
 * by object name, lets the placement table position them, takes captions from the same table, and
 * connects the handlers last. The controls are the state, apart from the lock flag: choices()
 * reads them and apply() writes them. existingChanged() alone decides whether the three dependent
 * controls are enabled, so construction, apply(), setLocked() and the controlling widgets' signals
 * lead to it.
 */
#include "optionspanel/LibraryBox.h"

#include "controls/NamedComboBox.h"
#include "controls/PlacementLayout.h"
#include "lang/MessageTable.h"
#include "settings/OutputOptions.h"

#include <QCheckBox>
#include <algorithm>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace sw::optionspanel {
namespace {

// The entries of the existing-outputs list, in list order.
constexpr int kExistingTexts[] = {40853, 40854, 40855, 40856, 40857};

// Each name must match one passed to make() in the constructor, since the name ties a row to its
// widget. Caption id 0 marks a control that the caption loop skips. Rectangles are drawn for
// kWidth by kHeight: the close button ends at 568 + 106 = 674, 8 short of 682.
constexpr controls::Place kLibraryBox[] = {
    {"lblLibraryTitle", 40851, {8, 4, 400, 22}, controls::KeepLeft | controls::KeepTop},
    {"lblExistingOutputs", 40852, {8, 32, 200, 24}, controls::KeepLeft | controls::KeepTop},
    {"cmbExistingOutputs", 0, {212, 32, 260, 24}, controls::KeepLeft | controls::KeepTop, "lblExistingOutputs"},
    {"chkPruneOutputs", 40858, {28, 60, 646, 22}, controls::KeepLeft | controls::KeepTop},
    {"chkCopySameFormat", 40859, {8, 86, 666, 22}, controls::KeepLeft | controls::KeepTop},
    {"chkNeverLossyToLossy", 40860, {8, 110, 666, 22}, controls::KeepLeft | controls::KeepTop},
    {"chkCoverFiles", 40861, {8, 134, 666, 22}, controls::KeepLeft | controls::KeepTop},
    {"chkPlaylist", 40862, {8, 158, 666, 22}, controls::KeepLeft | controls::KeepTop},
    {"chkKeepTimes", 40863, {8, 182, 550, 22}, controls::KeepLeft | controls::KeepTop},
    {"lblNormalize", 40893, {8, 206, 150, 22}, controls::KeepLeft | controls::KeepTop},
    {"cmbNormalize", 0, {158, 206, 130, 22}, controls::KeepLeft | controls::KeepTop, "lblNormalize"},
    {"spnNormalizeLufs", 0, {294, 206, 90, 22}, controls::KeepLeft | controls::KeepTop, "lblNormalize"},
    {"lblNormalizeChanges", 40897, {390, 206, 172, 22}, controls::KeepLeft | controls::KeepTop},
    {"cmdLibraryClose", 10009, {568, 202, 106, 26}, controls::KeepRight | controls::KeepTop},
};

// Loudness normalisation: off, each track, each album.
constexpr int kNormalizeTexts[] = {40876, 40894, 40895};

// The parent owns the widget, and the object name is what the placement table finds it by.
template <typename W>
W* make(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

LibraryBox::LibraryBox(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frLibrary"));
    setFrameShape(QFrame::Box);
    setLineWidth(2);
    setAutoFillBackground(true);
    resize(kWidth, kHeight);
    hide();

    auto* title = make<QLabel>(this, "lblLibraryTitle");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    make<QLabel>(this, "lblExistingOutputs");
    m_existing = make<controls::NamedComboBox>(this, "cmbExistingOutputs");
    for (int id : kExistingTexts)
        m_existing->addItem(lang::caption(id));
    // No handler is connected yet, so the starting choices set in the constructor run nothing.
    m_existing->setCurrentIndex(Rename);
    m_prune = make<QCheckBox>(this, "chkPruneOutputs");
    m_copySameFormat = make<QCheckBox>(this, "chkCopySameFormat");
    m_neverLossyToLossy = make<QCheckBox>(this, "chkNeverLossyToLossy");
    m_coverFiles = make<QCheckBox>(this, "chkCoverFiles");
    m_playlist = make<QCheckBox>(this, "chkPlaylist");
    m_keepTimes = make<QCheckBox>(this, "chkKeepTimes");
    // Loudness normalisation, which changes the audio (the label beside it says so).
    make<QLabel>(this, "lblNormalize");
    m_normalize = make<controls::NamedComboBox>(this, "cmbNormalize");
    for (int id : kNormalizeTexts)
        m_normalize->addItem(lang::caption(id));
    m_normalizeLufs = make<QSpinBox>(this, "spnNormalizeLufs");
    // The range must be set before the value: a QSpinBox starts at 0 to 99 and clamps, so a target
    // such as -18 would become 0.
    m_normalizeLufs->setRange(settings::kNormalizeLufsLowest, settings::kNormalizeLufsHighest);
    m_normalizeLufs->setValue(settings::OutputOptions{}.spnNormalizeLufs);
    m_normalizeLufs->setSuffix(QLatin1Char(' ') + lang::caption(40896));
    make<QLabel>(this, "lblNormalizeChanges");
    m_close = make<QPushButton>(this, "cmdLibraryClose");

    // The layout comes after the children, because its table refers to them by name.
    auto* layout = new controls::PlacementLayout(this, {kWidth, kHeight});
    layout->addTable(kLibraryBox);
    // Its own captions, so it reads right before the window's caption pass.
    for (int i = 0; i < layout->places().size(); ++i) {
        const int id = layout->places()[i].captionId;
        QWidget* w = layout->widgetAt(i);
        if (id == 0 || !w)
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(lang::caption(id));
        else if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(lang::caption(id));
    }
    // setTabOrder() links two widgets at a time, so the ten controls are chained by nine calls.
    QWidget* previous = nullptr;
    for (QWidget* next : tabOrder()) {
        if (previous)
            QWidget::setTabOrder(previous, next);
        previous = next;
    }
    // With Rename chosen, copying unticked and normalising off, this first call greys the prune
    // box, the lossy box and the target.
    existingChanged();

    connect(m_existing, &QComboBox::currentIndexChanged, this, &LibraryBox::existingChanged);
    connect(m_copySameFormat, &QCheckBox::toggled, this, &LibraryBox::existingChanged);
    connect(m_normalize, &QComboBox::currentIndexChanged, this, &LibraryBox::existingChanged);
    connect(m_close, &QPushButton::clicked, this, &LibraryBox::closeClicked);
}

// The constructor chains focus from this list, so a new control has to be added here too, and
// created before the chain is made.
QList<QWidget*> LibraryBox::tabOrder() const
{
    return {m_existing,  m_prune,    m_copySameFormat, m_neverLossyToLossy, m_coverFiles,
            m_playlist,  m_keepTimes, m_normalize,     m_normalizeLufs,     m_close};
}

QWidget* LibraryBox::firstControl() const
{
    return m_existing;
}

// Only enabled states change here. A greyed box keeps its tick, so choices() can return prune as
// true while existing is Rename.
void LibraryBox::existingChanged()
{
    // Outputs are removed only where a run knows what each was made from: under Update.
    m_prune->setEnabled(!m_locked && m_existing->currentIndex() == Update);
    // Copying a lossy source instead of converting it is a kind of copying.
    m_neverLossyToLossy->setEnabled(!m_locked && m_copySameFormat->isChecked());
    // The target counts only while normalising.
    m_normalizeLufs->setEnabled(!m_locked && m_normalize->currentIndex() > 0);
}

LibraryBox::Choices LibraryBox::choices() const
{
    Choices c;
    // A list without a current entry reports -1, which is read as Rename here and as 0 (off) for
    // normalize below.
    c.existing = m_existing->currentIndex() < 0 ? Rename : m_existing->currentIndex();
    c.prune = m_prune->isChecked();
    c.copySameFormat = m_copySameFormat->isChecked();
    c.neverLossyToLossy = m_neverLossyToLossy->isChecked();
    c.coverFiles = m_coverFiles->isChecked();
    c.playlist = m_playlist->isChecked();
    c.keepTimes = m_keepTimes->isChecked();
    c.normalize = std::max(0, m_normalize->currentIndex());
    c.normalizeLufs = m_normalizeLufs->value();
    return c;
}

void LibraryBox::apply(const Choices& c)
{
    // Out-of-range values fall back instead of clearing the list: existing 7 becomes Rename,
    // normalize 3 becomes 0 because that list has three entries, and the target is clamped to its
    // limits.
    m_existing->setCurrentIndex(c.existing >= Ask && c.existing <= Update ? c.existing : Rename);
    m_prune->setChecked(c.prune);
    m_copySameFormat->setChecked(c.copySameFormat);
    m_neverLossyToLossy->setChecked(c.neverLossyToLossy);
    m_coverFiles->setChecked(c.coverFiles);
    m_playlist->setChecked(c.playlist);
    m_keepTimes->setChecked(c.keepTimes);
    m_normalize->setCurrentIndex(c.normalize >= 0 && c.normalize < m_normalize->count() ? c.normalize : 0);
    m_normalizeLufs->setValue(qBound(settings::kNormalizeLufsLowest, c.normalizeLufs, settings::kNormalizeLufsHighest));
    // Qt signals a change only when a value really differs, so the enabled states are settled once
    // more after all values are in.
    existingChanged();
}

void LibraryBox::setLocked(bool locked)
{
    m_locked = locked;
    // The three dependent controls are left to existingChanged(), which needs m_locked already
    // set; unlocking must not enable them outright. The close button is left out as well, so the
    // box can still be closed during a run.
    for (QWidget* w : std::initializer_list<QWidget*>{m_existing, m_copySameFormat, m_coverFiles, m_playlist, m_keepTimes,
                                                      m_normalize})
        w->setEnabled(!locked);
    existingChanged();
}

void LibraryBox::retranslate()
{
    // Only texts are replaced, never entries, so the current indexes that choices() returns
    // survive a language change. Signals stay blocked for both lists until the function returns.
    const QSignalBlocker quiet(m_existing);
    for (int i = 0; i < m_existing->count() && i < int(std::size(kExistingTexts)); ++i)
        m_existing->setItemText(i, lang::caption(kExistingTexts[i]));
    const QSignalBlocker quietNormalize(m_normalize);
    for (int i = 0; i < m_normalize->count() && i < int(std::size(kNormalizeTexts)); ++i)
        m_normalize->setItemText(i, lang::caption(kNormalizeTexts[i]));
    // The suffix is no caption in the placement table, so it is renewed here; the number itself
    // stays.
    m_normalizeLufs->setSuffix(QLatin1Char(' ') + lang::caption(40896));
}

} // namespace sw::optionspanel
