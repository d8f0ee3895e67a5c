#pragma once
// What the command line asks of the window's face: open the window (with files to add), print
// the usage or the version, or refuse an unknown option. "--convert" and "--probe" as the first
// argument belong to their own front ends and are only recognised here.
#include <QString>
#include <QStringList>

namespace sw::app {

struct LaunchRequest {
    enum class Kind { Window, Help, Version, BadOption, Convert, Probe };
    Kind kind = Kind::Window;
    // Window: the files and folders named, made absolute against the current folder.
    // Convert, Probe: every argument after the first, untouched.
    QStringList arguments;
    // BadOption: the option as given.
    QString badOption;
};

// `args` excludes the program name. Options and files may come in any order; "--" ends the
// options. The first of --help, --version or an unknown option decides.
LaunchRequest parseLaunchArguments(const QStringList& args);

// The texts printed for --help, --version and an unknown option, in the current language.
QString launchUsageText();
QString launchVersionText();
QString badOptionText(const QString& option);

// Makes the language the window last used current, reading the settings store without writing.
void useStoredLanguage();

} // namespace sw::app
