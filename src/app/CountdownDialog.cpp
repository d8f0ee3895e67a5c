/*
 * Counts down in a dialog that accepts itself at zero, optionally saying first how a run ended. A
 * one-second timer drives tick(), which lowers the remaining time and rewrites the label. The
 * buttons and the timer end in the same accepted or rejected signals, so the opener need not tell
 * them apart.
 */
#include "app/CountdownDialog.h"

#include "lang/MessageTable.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace sw::app {

CountdownDialog::CountdownDialog(QWidget* parent, int seconds, std::optional<convert::RunSummary> summary)
    : QDialog(parent), m_remaining(seconds), m_summary(summary)
{
    setWindowTitle(QStringLiteral("Sonwright"));
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* now = buttons->addButton(lang::caption(lang::msg::PowerOffNow),
                                          QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setText(lang::caption(lang::msg::Cancel));
    cancel->setDefault(true);  // Enter or Escape keeps the computer on
    now->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CountdownDialog::tick);
    // Without this a tick after Cancel could still reach zero and accept the dialog.
    connect(this, &QDialog::finished, &m_timer, &QTimer::stop);
    m_timer.start();
    updateText();
}

void CountdownDialog::tick()
{
    // A dialog created with zero or fewer seconds never accepts by itself; it waits for a button.
    if (m_remaining <= 0)
        return;
    --m_remaining;
    updateText();
    if (m_remaining == 0)
        accept();
}

QString CountdownDialog::message() const
{
    return m_label->text();
}

QString CountdownDialog::outcomeText(const convert::RunSummary& summary)
{
    using namespace lang;
    if (summary.allComplete())
        return caption(msg::RunComplete);
    // Stopping takes precedence over errors in the first sentence; the error count is still added
    // below. With 2 errors among 5 taken, 2 and 5 fill the placeholders in that order.
    QString text = caption(summary.stopped || summary.cancelled > 0 ? msg::RunStopped
                                                                      : msg::RunHadErrors);
    if (summary.errors > 0)
        text += QLatin1Char(' ')
                + caption(msg::RunErrorCount).arg(summary.errors).arg(summary.taken);
    return text;
}

void CountdownDialog::updateText()
{
    // One second has its own caption, as the numbered one is worded for other counts.
    const QString countdown = m_remaining == 1
                                  ? lang::caption(lang::msg::PowerOffInOneSecond)
                                  : lang::caption(lang::msg::PowerOffInSeconds).arg(m_remaining);
    m_label->setText(m_summary ? outcomeText(*m_summary) + QLatin1Char(' ') + countdown : countdown);
}

} // namespace sw::app
