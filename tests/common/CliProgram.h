#pragma once
// The built `sonwright --convert` as a separate process, for tests that run the real command
// line: its settings and data folders kept inside the test's own folder, standard input fed,
// the exit status and both outputs collected.
#include "common/TestUtil.h"

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testutil {

struct CliOutcome {
    int status = -1;  // the exit status; -1 after a crash or a time-out
    QByteArray out;   // standard output, as bytes
    QString err;      // standard error
    QStringList lines() const { return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts); }
    QStringList errLines() const { return err.split(u'\n', Qt::SkipEmptyParts); }
};

class CliProgram {
public:
    // `home`: a folder of the test's own, for the program's settings and data.
    explicit CliProgram(const QString& home) : m_home(home) {}

    QString binary() const { return buildDir() + QStringLiteral("/sonwright"); }
    bool available() const { return QFileInfo(binary()).isExecutable(); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/data"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    // Starts `sonwright --convert ARGS` (English status texts unless ARGS say otherwise).
    void start(QProcess& process, const QStringList& args) const
    {
        process.setProcessEnvironment(environment());
        process.start(binary(), QStringList{QStringLiteral("--convert"), QStringLiteral("--lang"),
                                            QStringLiteral("English.ini")}
                                    + args);
    }

    static CliOutcome finish(QProcess& process, int timeoutMs = 300000)
    {
        CliOutcome outcome;
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return outcome;
        }
        outcome.out = process.readAllStandardOutput();
        outcome.err = QString::fromUtf8(process.readAllStandardError());
        outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return outcome;
    }

    // Runs it to the end with `input` on standard input.
    CliOutcome run(const QStringList& args, const QByteArray& input = {}) const
    {
        QProcess process;
        start(process, args);
        if (!process.waitForStarted(30000))
            return {};
        process.write(input);
        process.closeWriteChannel();
        return finish(process);
    }

private:
    QString m_home;
};

} // namespace testutil
