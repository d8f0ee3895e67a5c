#pragma once
// The rig of the window tests: the window's seams pointed at a temporary folder with no box,
// browser or WMA check reaching the desktop, language files written for a test, a started window
// made on the seams, and the real WAV converter held in the middle of its output so a run stays
// in progress for as long as a test needs. The per-user folders are moved away once for the
// whole run by the shared test main (tests/common/qt_gtest_main.cpp).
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
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <utility>

namespace apptest {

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
// A test fixture may derive from it to use its members by their plain names.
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

    // The engine stands in for the sound device: it "starts" without opening one and is never
    // freed by the window.
    void stubEngine()
    {
        seams.initEngine = [](void*) { return int(BASS_OK); };
        seams.freeEngine = [this] { steps << QStringLiteral("engine-free"); };
    }

    // Language files in Lang/ of the temporary folder, each with its flag, the body being the
    // lines of its [Sonwright] section; that folder is the window's language folder from now on,
    // English the current language. Returns the folder; empty when a file could not be written.
    QString writeLanguages(std::initializer_list<std::pair<const char*, QByteArray>> files, QColor flag = Qt::red)
    {
        const QString langDir = dir.filePath(QStringLiteral("Lang"));
        QDir().mkpath(langDir);
        for (const auto& [name, body] : files)
            if (!writeLanguage(langDir, QString::fromUtf8(name), body, flag))
                return {};
        sw::lang::setLanguageDir(langDir);
        sw::lang::setLanguageFile(QStringLiteral("English.ini"));
        return langDir;
    }
    static bool writeLanguage(const QString& langDir, const QString& name, const QByteArray& body,
                              QColor flag = Qt::red)
    {
        QFile f(langDir + QLatin1Char('/') + name + QStringLiteral(".ini"));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("[Sonwright]\r\n");
        f.write(body);
        QImage img(20, 14, QImage::Format_RGB32);
        img.fill(flag);
        return img.save(langDir + QLatin1Char('/') + name + QStringLiteral(".bmp"), "BMP");
    }

    // A window on the seams, through its start-up; null when the start-up refused to go on.
    std::unique_ptr<sw::app::MainWindow> makeWindow() const
    {
        auto w = std::make_unique<sw::app::MainWindow>(seams);
        if (!w->Form_Load())
            return nullptr;
        return w;
    }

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
