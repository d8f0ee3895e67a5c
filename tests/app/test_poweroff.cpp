// The countdown before powering off. The real logind power-off is never constructed here: the
// target is a fake that counts calls.
#include "convert/RunTestSupport.h"

#include "app/ConfirmedPowerOff.h"
#include "convert/ConversionRun.h"
#include "app/CountdownDialog.h"
#include "filelist/FileList.h"
#include "lang/CaptionLookup.h"
#include "lang/MessageTable.h"

#include "common/TestUtil.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>

using sw::app::ConfirmedPowerOff;
using sw::app::CountdownDialog;

TEST(CountdownDialog, AcceptsWhenTheCountReachesZero)
{
    // The test calls tick() itself instead of waiting for real seconds. Three ticks take the count
    // from 3 to 0, and the third one accepts the box.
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
    // Declared before the wrapper so that it outlives it, since the wrapper passes the confirmed
    // request on to this object.
    runtest::FakePowerOff target;
    ConfirmedPowerOff confirmed(target, nullptr, 30);
    confirmed.powerOff();
    ASSERT_NE(confirmed.dialog(), nullptr);
    EXPECT_TRUE(confirmed.dialog()->isVisible());
    confirmed.powerOff();  // a second request while counting shows no second box
    // 29 ticks leave one second on the count, the last moment at which the target must still be
    // untouched.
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
    // The click came before the first tick, so the count still stands at its full value.
    EXPECT_EQ(box->remainingSeconds(), 30);
}

TEST(ConfirmedPowerOff, PowerOffNowSkipsTheWait)
{
    runtest::FakePowerOff target;
    ConfirmedPowerOff confirmed(target, nullptr, 30);
    confirmed.powerOff();
    auto* buttons = confirmed.dialog()->findChild<QDialogButtonBox*>();
    QPushButton* now = nullptr;
    // The button is found by its accept role and not by its text, which changes with the language.
    for (QAbstractButton* b : buttons->buttons())
        if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
            now = qobject_cast<QPushButton*>(b);
    ASSERT_NE(now, nullptr);
    now->click();
    // No tick has run, so this one call comes from the click alone.
    EXPECT_EQ(target.calls, 1);
}

namespace {

// The shipped language files, with the current language put back afterwards.
class ShippedLanguage {
public:
    // The old directory and file are read in the initialiser list, before the body replaces them.
    // Reading them later would save the new values and leave nothing to restore.
    explicit ShippedLanguage(const QString& file)
        : m_oldDir(sw::lang::languageDir()), m_oldFile(sw::lang::languageFile())
    {
        sw::lang::setLanguageDir(testutil::sourceDir() + QStringLiteral("/Lang"));
        sw::lang::setLanguageFile(file);
    }
    // The language is shared by the whole process, so it has to be put back even when a failed
    // ASSERT leaves the test early. A destructor runs in that case too.
    ~ShippedLanguage()
    {
        sw::lang::setLanguageDir(m_oldDir);
        sw::lang::setLanguageFile(m_oldFile);
    }

private:
    QString m_oldDir;
    QString m_oldFile;
};

// Reads the label found in the box. A missing box or label gives an empty string, so the caller's
// comparison fails with a readable difference instead of a crash.
QString boxText(const CountdownDialog* box)
{
    const auto* label = box ? box->findChild<QLabel*>() : nullptr;
    return label ? label->text() : QString();
}

// A real run (converters that do no audio work) with the shutdown box ticked, ending the way
// `scenario` makes it end; returns what the countdown box says once the run is over.
QString countdownAfterRun(const std::function<void(runtest::FakeConverters&, sw::convert::ConversionRun&,
                                                   const QTemporaryDir&)>& scenario,
                          const QStringList& rows, int* powerCalls = nullptr)
{
    QTemporaryDir in;
    QTemporaryDir out;
    sw::filelist::FileList list;
    for (const QString& r : rows)
        EXPECT_TRUE(list.appendRow(in.filePath(r), "0:01", "1 KB",
                                   sw::lang::caption(sw::lang::msg::StatusWaiting)));
    sw::settings::OutputOptions options;
    options.optFileFormat = 0;
    options.optOtherFolder = true;
    options.optSameFolder = false;
    options.txtOutPath = out.path();
    // One conversion at a time takes the rows in list order, so counts such as 1 of 2 come out the
    // same on each run.
    options.simultaneousConversions = 1;
    runtest::FakeConverters fake;
    runtest::FakePowerOff target;
    ConfirmedPowerOff confirmed(target, nullptr, 30);
    // Declared after the list, the converters and the power-off it works with, so it is destroyed
    // before them.
    sw::convert::ConversionRun run(list, [&]() { return options; });
    run.setConverters(fake.table());
    run.setPowerOff(&confirmed);
    run.setShutdownTicked([]() { return true; });
    // The spy has to listen before the scenario starts the run, or an early finish would go
    // unnoticed.
    QSignalSpy finished(&run, &sw::convert::ConversionRun::finished);
    scenario(fake, run, in);
    // The count is checked first because a scenario that waits for signals may already have let
    // this one through, and wait() answers only to a new one.
    EXPECT_TRUE(finished.count() > 0 || finished.wait(20000));
    if (powerCalls)
        *powerCalls = target.calls;
    // The wrapper ends with this function, so the text is handed out and not the dialog pointer.
    return boxText(confirmed.dialog());
}

} // namespace

TEST(CountdownDialog, SaysHowTheRunEnded)
{
    using Scenario = std::function<void(runtest::FakeConverters&, sw::convert::ConversionRun&,
                                        const QTemporaryDir&)>;
    const Scenario allComplete = [](auto&, auto& run, auto&) { run.start(false); };
    const Scenario stopped = [](runtest::FakeConverters& fake, sw::convert::ConversionRun& run,
                                const QTemporaryDir& in) {
        // Set before the start, because a.wav is the first row the run takes.
        fake.hold(in.filePath("a.wav"));
        QSignalSpy started(&run, &sw::convert::ConversionRun::rowStarted);
        run.start(false);
        // Stop is sent only once a row is known to have started. A failed ASSERT returns from this
        // lambda alone, so countdownAfterRun still goes on to wait for the run to finish.
        ASSERT_TRUE(started.count() > 0 || started.wait(20000));
        run.stop();
    };
    const Scenario oneError = [](runtest::FakeConverters& fake, sw::convert::ConversionRun& run,
                                 const QTemporaryDir& in) {
        // The failure sits between two rows that succeed. The expected 1 of 3 shows that one bad
        // file does not end the run.
        fake.failOn(in.filePath("b.wav"), false);
        run.start(false);
    };
    const Scenario errorThenStop = [](runtest::FakeConverters& fake, sw::convert::ConversionRun& run,
                                      const QTemporaryDir& in) {
        fake.failOn(in.filePath("a.wav"), true);
        fake.hold(in.filePath("b.wav"));
        QSignalSpy started(&run, &sw::convert::ConversionRun::rowStarted);
        run.start(false);
        // a fails at once; the run then takes b, which holds until Stop.
        while (started.count() < 2)
            ASSERT_TRUE(started.wait(20000));
        // c.wav has not been taken at this point, so the text must say 1 of 2: the second number
        // counts the rows taken, not the rows listed.
        run.stop();
    };
    struct Case {
        const char* what;
        Scenario scenario;
        QStringList rows;
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {"all complete", allComplete, {"a.wav", "b.wav"},
         "The conversion is complete. The computer will power off in 30 seconds.",
         "Die Umwandlung ist abgeschlossen. Der Computer wird in 30 Sekunden ausgeschaltet."},
        {"stopped", stopped, {"a.wav", "b.wav"},
         "The conversion was stopped. The computer will power off in 30 seconds.",
         "Die Umwandlung wurde gestoppt. Der Computer wird in 30 Sekunden ausgeschaltet."},
        {"one error", oneError, {"a.wav", "b.wav", "c.wav"},
         "The conversion finished with errors. Files that could not be converted: 1 of 3. "
         "The computer will power off in 30 seconds.",
         "Die Umwandlung wurde mit Fehlern beendet. Nicht umgewandelte Dateien: 1 von 3. "
         "Der Computer wird in 30 Sekunden ausgeschaltet."},
        {"error, then stopped", errorThenStop, {"a.wav", "b.wav", "c.wav"},
         "The conversion was stopped. Files that could not be converted: 1 of 2. "
         "The computer will power off in 30 seconds.",
         "Die Umwandlung wurde gestoppt. Nicht umgewandelte Dateien: 1 von 2. "
         "Der Computer wird in 30 Sekunden ausgeschaltet."},
    };
    for (const Case& c : cases) {
        for (const bool german : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (german ? " (Deutsch)" : " (English)"));
            // Set before the run is built, because the waiting status and the box's text are both
            // looked up in the language of the moment. It is put back at the end of each round.
            ShippedLanguage language(german ? QStringLiteral("Deutsch.ini") : QStringLiteral("English.ini"));
            // Starts at -1, so a 0 afterwards proves that the count was really written.
            int powerCalls = -1;
            EXPECT_EQ(countdownAfterRun(c.scenario, c.rows, &powerCalls),
                      QString::fromUtf8(german ? c.german : c.english));
            EXPECT_EQ(powerCalls, 0);  // only the box so far
        }
    }
}

TEST(CountdownDialog, TextsAndButtonsFollowTheLanguage)
{
    ShippedLanguage language(QStringLiteral("Français.ini"));
    sw::convert::RunSummary summary;
    // Two rows taken and two complete leave no failures, which selects the plain text without a
    // count of files.
    summary.taken = 2;
    summary.complete = 2;
    // Starting at 2 shows both forms of the word with a single tick: the plural at 2 and the
    // singular at 1.
    CountdownDialog box(nullptr, 2, summary);
    EXPECT_EQ(boxText(&box), QString::fromUtf8("La conversion est terminée. L'ordinateur s'éteindra dans 2 secondes."));
    box.tick();
    EXPECT_EQ(boxText(&box), QString::fromUtf8("La conversion est terminée. L'ordinateur s'éteindra dans 1 seconde."));
    auto* buttons = box.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annuler"));
    // Collects the text of each accept button, so comparing the whole list also proves that there
    // is exactly one.
    QStringList accept;
    for (QAbstractButton* b : buttons->buttons())
        if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
            accept << b->text();
    EXPECT_EQ(accept, QStringList{QString::fromUtf8("Éteindre maintenant")});
}
