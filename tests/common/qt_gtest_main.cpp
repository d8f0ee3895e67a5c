// GoogleTest entry point of every test program: a QApplication (headless unless a platform is
// given, no sound device), and before anything else the per-user configuration and data folders
// moved into one temporary folder for the whole run, so nothing a test or a program it starts
// does (a store, a journal, an error log, a download) reaches the user's own files. A test that
// needs other folders sets its own.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    QTemporaryDir homes(QDir::tempPath() + QStringLiteral("/sw-test-homes-XXXXXX"));
    if (!homes.isValid() || !QDir(homes.path()).mkpath(QStringLiteral("config")) ||
        !QDir(homes.path()).mkpath(QStringLiteral("data"))) {
        std::fprintf(stderr, "cannot make a temporary folder for the per-user folders\n");
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(homes.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(homes.filePath(QStringLiteral("data"))));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
