#include "app/StatusLine.h"

#include "controls/AccessibleEvents.h"
#include "controls/CaptionFit.h"
#include "convert/ConversionRun.h"
#include "convert/Notifier.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "lang/MessageTable.h"
#include "playback/Player.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAccessibleWidget>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QStyle>

namespace sw::app {

namespace {

// A one-line label that elides what does not fit (the full text is its tooltip), so a long
// reason or file name never pushes the line's button away or wraps.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        const QRect r = contentsRect();
        const Qt::TextElideMode mode = layoutDirection() == Qt::RightToLeft ? Qt::ElideLeft : Qt::ElideRight;
        const QString shown = fontMetrics().elidedText(text().section(QLatin1Char('\n'), 0, 0), mode, r.width());
        p.drawText(r, int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter)), shown);
        if (hasFocus()) {
            // Reached by Tab: the focus shows as a dotted frame around the line.
            QPen pen(palette().color(foregroundRole()));
            pen.setStyle(Qt::DotLine);
            p.setPen(pen);
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
};

// The line is a status bar to assistive technology, named by its whole text (not the elided
// one); its description holds the first failure of the last run.
class StatusLineAccessible : public QAccessibleWidget {
public:
    explicit StatusLineAccessible(QLabel* l) : QAccessibleWidget(l, QAccessible::StatusBar) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString text = static_cast<QLabel*>(widget())->text().simplified();
            return text.isEmpty() ? widget()->accessibleName() : text;
        }
        return QAccessibleWidget::text(t);
    }
};

// Screen readers speak a notification when it appears (they leave a status bar's changes alone
// unless it has the focus, and Qt's bridge does not pass alerts on): the end of a run is said
// through this one, which draws nothing and takes no clicks.
constexpr const char* kRunEndNotice = "ntfRunEnd";

QAccessibleInterface* statusLineAccessibleFactory(const QString&, QObject* object)
{
    if (!object->isWidgetType())
        return nullptr;
    if (object->objectName() == QLatin1String("lblStatusLine"))
        if (auto* l = qobject_cast<QLabel*>(object))
            return new StatusLineAccessible(l);
    if (object->objectName() == QLatin1String(kRunEndNotice))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

QString StatusLineModel::text() const
{
    for (const QString* s : {&progress, &preview, &rowFailure, &rowDamage, &summary})
        if (!s->isEmpty())
            return *s;
    return {};
}

bool StatusLineModel::showsSummary() const
{
    return !summary.isEmpty() && progress.isEmpty() && preview.isEmpty() && rowFailure.isEmpty()
           && rowDamage.isEmpty();
}

bool StatusLineModel::showsFailure() const
{
    return !rowFailure.isEmpty() && progress.isEmpty() && preview.isEmpty();
}

void makeStatusLineControls(QWidget* frame)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(statusLineAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    auto* label = new ElidedLabel(frame);
    label->setObjectName(QStringLiteral("lblStatusLine"));
    // Reachable by the keyboard, so a screen reader can read it again at any time.
    label->setFocusPolicy(Qt::TabFocus);
    // It elides on purpose (its tooltip holds the whole text): no caption fit.
    controls::excludeFromFitting(label);
    auto* button = new QPushButton(frame);
    button->setObjectName(QStringLiteral("cmdOpenOutputFolder"));
    button->hide();
    auto* notice = new QWidget(frame);
    notice->setObjectName(QLatin1String(kRunEndNotice));
    notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    notice->setFocusPolicy(Qt::NoFocus);
    notice->setGeometry(0, 0, 1, 1);
    notice->hide();
}

StatusLine::StatusLine(Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)), m_batch(m_parts.clock)
{
    m_label = m_parts.frame->findChild<QLabel*>(QStringLiteral("lblStatusLine"));
    m_button = m_parts.frame->findChild<QPushButton*>(QStringLiteral("cmdOpenOutputFolder"));
    m_notice = m_parts.frame->findChild<QWidget*>(QLatin1String(kRunEndNotice));
    m_timer.setInterval(kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &StatusLine::refresh);

    convert::ConversionRun* run = m_parts.run;
    connect(run, &convert::ConversionRun::runStarted, this, &StatusLine::onRunStarted);
    connect(run, &convert::ConversionRun::rowStarted, this, [this](int, const QString& input, const QString& output) {
        m_batch.rowStarted(input);
        m_damage.remove(input);
        if (m_firstOutput.isEmpty() && !output.isEmpty())
            m_firstOutput = output;
    });
    connect(run, &convert::ConversionRun::rowProgress, this,
            [this](const QString& input, float percent) { m_batch.rowProgress(input, percent); });
    connect(run, &convert::ConversionRun::rowFinished, this,
            [this](const QString& input, convert::RowOutcome) { m_batch.rowFinished(input); });
    connect(run, &convert::ConversionRun::finished, this, &StatusLine::onRunFinished);
    connect(run, &convert::ConversionRun::rowDamaged, this,
            [this](const QString& input, const QString& note) { m_damage.insert(input, note); });

    filelist::FileGrid* grid = m_parts.grid;
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &StatusLine::refreshRowFailure);
    connect(grid->fileList(), &QAbstractItemModel::dataChanged, this, &StatusLine::refreshRowFailure);
    connect(grid->fileList(), &QAbstractItemModel::rowsRemoved, this, &StatusLine::onRowsGone);
    connect(grid->fileList(), &QAbstractItemModel::modelReset, this, &StatusLine::onRowsGone);
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_parts.openUrl && !m_outputFolder.isEmpty())
            m_parts.openUrl(QUrl::fromLocalFile(m_outputFolder));
    });
    show();
}

void StatusLine::onRunStarted(const QStringList& inputs)
{
    const filelist::FileList& list = *m_parts.grid->fileList();
    std::vector<std::pair<QString, double>> rows;
    rows.reserve(static_cast<size_t>(inputs.size()));
    for (const QString& input : inputs) {
        const int index = list.findRow(input);
        rows.emplace_back(input, index >= 0 ? convert::durationCellSeconds(list.row(index).durationText()) : -1.0);
    }
    m_batch.begin(rows);
    m_runInputs = inputs;
    m_firstOutput.clear();
    if (m_notice)
        m_notice->hide();
    m_model.summary.clear();
    ensureTicking();
    refresh();
}

void StatusLine::onRunFinished(bool anyConverted)
{
    m_model.progress.clear();
    if (anyConverted) {
        m_lastRunMs = m_batch.elapsedMs();
        m_model.summary = convert::outcomeText(m_parts.run->lastSummary(), m_lastRunMs);
        m_outputFolder = m_firstOutput.isEmpty() ? QString() : QFileInfo(m_firstOutput).absolutePath();
        // Someone who went elsewhere during a long batch hears of its end.
        if (m_parts.notifier && m_parts.window && !m_parts.window->isActiveWindow())
            m_parts.notifier->notify(lang::caption(40286), m_model.summary);
    }
    refresh();
    announceRunEnd();
}

void StatusLine::announceRunEnd()
{
    // In the window too: the line says how the run ended, its description the first failure.
    const filelist::FileList& list = *m_parts.grid->fileList();
    QString firstFailure;
    for (int i = 0; i < list.rowCount() && firstFailure.isEmpty(); ++i) {
        const filelist::FileList::Row& row = list.row(i);
        if (row.state == filelist::FileList::RowState::Error && m_runInputs.contains(row.filePath))
            firstFailure = lang::caption(40525).arg(QFileInfo(row.filePath).fileName(),
                                                    row.reason.isEmpty() ? row.statusText() : row.reason);
    }
    m_label->setAccessibleDescription(firstFailure);
    if (m_notice) {
        // Shown anew for each run's end: appearing is what is announced.
        m_notice->hide();
        m_notice->setAccessibleName(m_label->text().simplified());
        m_notice->setAccessibleDescription(firstFailure);
        m_notice->show();
    }
    QAccessibleEvent event(m_label, QAccessible::Alert);
    controls::sendAccessibleEvent(&event);
}

void StatusLine::onRowsGone()
{
    // An emptied list has nothing left that the last run's outcome would speak of.
    if (m_parts.grid->fileList()->rowCount() == 0 && !m_parts.run->isConverting()) {
        m_model.summary.clear();
        m_outputFolder.clear();
    }
    refreshRowFailure();
}

void StatusLine::ensureTicking()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void StatusLine::refresh()
{
    const bool converting = m_parts.run->isConverting();
    m_model.progress = converting ? convert::batchProgressText(m_batch.snapshot()) : QString();

    const playback::Player::PreviewState preview =
        m_parts.player ? m_parts.player->previewState() : playback::Player::PreviewState{};
    m_model.preview = playback::previewLineText(preview);
    m_parts.grid->setPlayingPath(preview.active ? preview.file : QString());

    // Nothing moves: no wake-ups until a run or a preview starts again.
    if (converting || preview.active)
        ensureTicking();
    else
        m_timer.stop();
    refreshRowFailure();
    announceCurrentRowStatus();
}

void StatusLine::announceCurrentRowStatus()
{
    // At the line's pace, not at every progress step: the current row's status cell, when what
    // it reads ("54%", "Complete") changed while the row stayed current.
    const filelist::FileList& list = *m_parts.grid->fileList();
    const int current = m_parts.grid->selectionModel()->currentIndex().row();
    const QString text = current >= 0 && current < list.rowCount()
                             ? list.index(current, filelist::FileList::ColStatus).data(Qt::AccessibleTextRole).toString()
                             : QString();
    const bool sameRow = current == m_spokenRow;
    if (sameRow && text == m_spokenStatus)
        return;
    m_spokenRow = current;
    m_spokenStatus = text;
    if (!sameRow || current < 0)
        return;  // moving to a row is told by the grid's own focus change
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(m_parts.grid);
    QAccessibleTableInterface* table = grid ? grid->tableInterface() : nullptr;
    if (!table)
        return;
    // Where the hidden ID column is not published, the columns start one later.
    const int column = filelist::FileList::ColStatus
                       - (table->columnCount() == filelist::FileList::ColumnCount ? 0 : 1);
    if (QAccessibleInterface* cell = table->cellAt(current, column)) {
        QAccessibleEvent event(cell, QAccessible::NameChanged);
        controls::sendAccessibleEvent(&event);
    }
}

void StatusLine::retranslate()
{
    if (!m_model.summary.isEmpty())
        m_model.summary = convert::outcomeText(m_parts.run->lastSummary(), m_lastRunMs);
    refresh();
}

void StatusLine::refreshRowFailure()
{
    QString failure;
    QString damage;
    const filelist::FileList& list = *m_parts.grid->fileList();
    const int current = m_parts.grid->selectionModel()->currentIndex().row();
    if (current >= 0 && current < list.rowCount()) {
        const filelist::FileList::Row& row = list.row(current);
        if (row.state == filelist::FileList::RowState::Error)
            failure = row.reason;
        else if (row.state == filelist::FileList::RowState::Complete)
            damage = m_damage.value(row.filePath);
    }
    m_model.rowFailure = failure;
    m_model.rowDamage = damage;
    show();
}

void StatusLine::show()
{
    const QString text = m_model.text();
    if (m_label->text() != text) {
        m_label->setText(text);
        m_label->setToolTip(text);
        // The line's accessible name is its text (a label with a name of its own does not say
        // so itself): a screen reader hears the change, politely, as a status bar's.
        QAccessibleEvent event(m_label, QAccessible::NameChanged);
        controls::sendAccessibleEvent(&event);
    }
    // A failure reads in the colour of a failed row.
    QPalette pal = m_label->palette();
    const QColor ink = m_model.showsFailure() ? filelist::kColorRed : m_parts.frame->palette().color(QPalette::WindowText);
    if (pal.color(QPalette::WindowText) != ink) {
        pal.setColor(QPalette::WindowText, ink);
        m_label->setPalette(pal);
    }
    m_button->setVisible(m_model.showsSummary() && !m_outputFolder.isEmpty());
    // What the button does, then where it goes once a run has told it.
    QString tip = lang::caption(40331);
    if (!m_outputFolder.isEmpty())
        tip += QLatin1Char('\n') + QDir::toNativeSeparators(m_outputFolder);
    m_button->setToolTip(tip);
}

} // namespace sw::app
