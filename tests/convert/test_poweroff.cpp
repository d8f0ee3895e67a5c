// The countdown before powering off. The real logind power-off is never constructed here: the
// target is a fake that counts calls.
#include "RunTestSupport.h"

#include "convert/ConfirmedPowerOff.h"
#include "convert/CountdownDialog.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>

using sw::convert::ConfirmedPowerOff;
using sw::convert::CountdownDialog;

// Calling tick() directly drives the count, so the test needs no real seconds. From 3, two ticks
// leave 1 and the third reaches 0 and emits accepted.
TEST(CountdownDialog, AcceptsWhenTheCountReachesZero)
{
    CountdownDialog box(nullptr, 3);
    QSignalSpy accepted(&box, &QDialog::accepted);
    EXPECT_EQ(box.remainingSeconds(), 3);
    box.tick();
    box.tick();
    EXPECT_EQ(box.remainingSeconds(), 1);
    EXPECT_EQ(accepted.count(), 0);
    box.tick();
    EXPECT_EQ(accepted.count(), 1);
    box.tick();  // nothing after zero
    // The fourth tick must neither emit accepted again nor take the count below zero, or one
    // countdown could ask for two power-offs.
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(box.remainingSeconds(), 0);
}

TEST(CountdownDialog, DefaultsToThirtySeconds)
{
    CountdownDialog box;
    EXPECT_EQ(box.remainingSeconds(), 30);
}

TEST(ConfirmedPowerOff, PowersOffOnlyAfterTheCountdown)
{
    runtest::FakePowerOff target;
    ConfirmedPowerOff confirmed(target, nullptr, 30);
    confirmed.powerOff();
    ASSERT_NE(confirmed.dialog(), nullptr);
    EXPECT_TRUE(confirmed.dialog()->isVisible());
    confirmed.powerOff();  // a second request while counting shows no second box
    // Twenty-nine ticks from 30 leave one second, so the target must still be untouched. The tick
    // after the loop is the one that calls it.
    for (int i = 0; i < 29; ++i)
        confirmed.dialog()->tick();
    EXPECT_EQ(target.calls, 0);
    confirmed.dialog()->tick();
    EXPECT_EQ(target.calls, 1);
}

TEST(ConfirmedPowerOff, CancelKeepsTheComputerOn)
{
    runtest::FakePowerOff target;
    ConfirmedPowerOff confirmed(target, nullptr, 30);
    confirmed.powerOff();
    CountdownDialog* box = confirmed.dialog();
    ASSERT_NE(box, nullptr);
    QPushButton* cancel = box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_EQ(target.calls, 0);
    // The count is still 30, so the cancel did not run the countdown down on its way out.
    EXPECT_EQ(box->remainingSeconds(), 30);
}

TEST(ConfirmedPowerOff, PowerOffNowSkipsTheWait)
{
    runtest::FakePowerOff target;
    ConfirmedPowerOff confirmed(target, nullptr, 30);
    confirmed.powerOff();
    auto* buttons = confirmed.dialog()->findChild<QDialogButtonBox*>();
    // The button is picked by its role and not by its caption, so the test does not depend on the
    // wording or the language.
    QPushButton* now = nullptr;
    for (QAbstractButton* b : buttons->buttons())
        if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
            now = qobject_cast<QPushButton*>(b);
    ASSERT_NE(now, nullptr);
    now->click();
    EXPECT_EQ(target.calls, 1);
}
