#pragma once
// Shared by the window tests that run a real conversion: the window's seams pointed at a
// temporary folder, and the real WAV converter held in the middle of its output so a run stays
// in progress for as long as a test needs.
#include "app/MainWindow.h"
#include "app/WindowSeams.h"
#include "common/TestUtil.h"
#include "convert/ConversionRun.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "lang/CaptionLookup.h"
#include "settings/Register.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>

namespace apptest {

// Nothing a test does may reach the user's own configuration.
inline const bool kConfigRedirected = [] {
    char tmpl[] = "/tmp/sw-window-config-XXXXXX";
    if (const char* dir = ::mkdtemp(tmpl))
        qputenv("XDG_CONFIG_HOME", dir);
    return true;
}();

// The standard WAV converter, stopped after its first block until release() or the run's Stop.
class HeldConverter {
public:
    sw::convert::ConverterTable table()
    {
        sw::convert::ConverterTable t = sw::convert::ConverterTable::standard();
        t.convert = [this, convert = t.convert](const QString& in, const QString& out,
                                                const sw::settings::OutputOptions& o, sw::convert::JobContext& ctx) {
            const sw::settings::OutputFormat* format = sw::settings::formatAt(o.optFileFormat);
            if (!format || QLatin1String(format->id) != QLatin1String("wav"))
                return convert(in, out, o, ctx);
            sw::convert::JobContext held = ctx;
            bool first = true;
            held.progress = [this, &ctx, &first, report = ctx.progress](float percent) {
                if (report)
                    report(percent);
                if (first) {
                    first = false;
                    hold(ctx);
                }
            };
            return convert(in, out, o, held);
        };
        return t;
    }
    bool held() const { return m_held; }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }

private:
    void hold(const sw::convert::JobContext& ctx)
    {
        m_held = true;
        std::unique_lock<std::mutex> lock(m_mutex);
        // Stop is a flag, not a notification: look at it now and then.
        while (!m_open && !ctx.stopped())
            m_cv.wait_for(lock, std::chrono::milliseconds(10));
    }

    std::atomic<bool> m_held{false};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// A window on the real engine whose store, language and output folder are in a temporary folder.
struct WindowRig {
    QTemporaryDir dir;
    sw::app::WindowSeams seams = sw::app::WindowSeams::standard();
    QStringList steps;
    QStringList boxes;  // texts of the message boxes, which are not shown unless a test says so
    HeldConverter converter;

    WindowRig()
    {
        sw::lang::setLanguageDir(dir.filePath(QStringLiteral("NoLang")));
        sw::lang::setLanguageFile(QStringLiteral("English.ini"));
        seams.storePath = dir.filePath(QStringLiteral("store.ini"));
        seams.step = [this](const QString& s) { steps << s; };
        seams.checkWmaSupport = [] { return true; };
        seams.openUrl = [](const QUrl&) {};
        seams.messageBox = [this](QMessageBox::Icon, const QString&, const QString& text) { boxes << text; };
        const auto free = seams.freeEngine;
        seams.freeEngine = [this, free] {
            steps << QStringLiteral("engine-free");
            free();
        };
        QDir(dir.path()).mkpath(QStringLiteral("out"));
    }

    QString outDir() const { return dir.filePath(QStringLiteral("out")); }

    // A 30-second stereo tone, long enough that its output takes many blocks.
    QString makeInput()
    {
        const QString input = dir.filePath(QStringLiteral("long tone é.wav"));
        if (!testutil::makeAudio(input, QStringLiteral("sine=frequency=440:duration=30:sample_rate=44100"),
                                 {QStringLiteral("-ac"), QStringLiteral("2")}))
            return {};
        return input;
    }

    // WAV output into out/, the held converter, the input as the one waiting row; then Convert All.
    void startRun(sw::app::MainWindow& w, const QString& input)
    {
        w.findChild<QRadioButton*>(QStringLiteral("optFileFormat(0)"))->click();
        w.findChild<QLineEdit*>(QStringLiteral("txtOutPath"))->setText(outDir());
        w.conversionRun()->setConverters(converter.table());
        w.grid()->fileList()->appendRow(input, QStringLiteral("0:30"), QStringLiteral("5.05 MB"),
                                        QStringLiteral("Waiting Conversion"));
        w.findChild<QPushButton*>(QStringLiteral("cmdConvert"))->click();
    }

    QString storedSetting(const QString& key) const
    {
        sw::settings::CRegister reg(seams.storePath);
        return reg.REGGetSetting(sw::settings::RegRoot::LocalMachine,
                                 QString::fromLatin1(sw::settings::kSettingsSection), key, {});
    }
};

} // namespace apptest
