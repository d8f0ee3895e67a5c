/*
 * Counts down in a modal-style box and ends as accepted, by button or at zero, or as rejected by
 * Cancel; the caller acts on that result, since nothing here powers anything off.
 */
#include "convert/CountdownDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace sw::convert {

CountdownDialog::CountdownDialog(QWidget* parent, int seconds)
    : QDialog(parent), m_remaining(seconds)
{
    setWindowTitle(QStringLiteral("Sonwright"));
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* now = buttons->addButton(QStringLiteral("Power Off Now"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setDefault(true);  // Enter or Escape keeps the computer on
    // Otherwise this button would take over Enter from Cancel whenever it had the focus.
    now->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CountdownDialog::tick);
    // Accept and reject both emit finished, so no later tick can accept a box already cancelled.
    connect(this, &QDialog::finished, &m_timer, &QTimer::stop);
    m_timer.start();
    updateText();
}

void CountdownDialog::tick()
{
    // Ticks after zero change nothing, so accept() runs here at most once: from 30, on the
    // thirtieth tick.
    if (m_remaining <= 0)
        return;
    --m_remaining;
    updateText();
    if (m_remaining == 0)
        accept();
}

void CountdownDialog::updateText()
{
    m_label->setText(QStringLiteral("The conversion is complete. The computer will power off in "
                                    "%1 seconds.").arg(m_remaining));
}

} // namespace sw::convert
