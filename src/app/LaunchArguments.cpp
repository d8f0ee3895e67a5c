#include "app/LaunchArguments.h"

#include "lang/CaptionLookup.h"
#include "settings/LanguageChoice.h"
#include "settings/Register.h"

#include <QFileInfo>

namespace sw::app {

LaunchRequest parseLaunchArguments(const QStringList& args)
{
    LaunchRequest request;
    if (!args.isEmpty() && (args.first() == QLatin1String("--convert") || args.first() == QLatin1String("--probe"))) {
        request.kind = args.first() == QLatin1String("--convert") ? LaunchRequest::Kind::Convert
                                                                  : LaunchRequest::Kind::Probe;
        request.arguments = args.mid(1);
        return request;
    }
    bool optionsEnded = false;
    for (const QString& arg : args) {
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is a file name like any other.
        if (!optionsEnded && arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            LaunchRequest decided;
            if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
                decided.kind = LaunchRequest::Kind::Help;
            } else if (arg == QLatin1String("--version")) {
                decided.kind = LaunchRequest::Kind::Version;
            } else {
                decided.kind = LaunchRequest::Kind::BadOption;
                decided.badOption = arg;
            }
            return decided;
        }
        // The window may be another process (a hand-over), whose current folder differs.
        request.arguments << QFileInfo(arg).absoluteFilePath();
    }
    return request;
}

QString launchUsageText()
{
    const auto t = [](int id, const char* english) {
        return SetCaptionfromINI(QString::number(id), QString::fromUtf8(english));
    };
    return t(40100, "Usage: sonwright [FILE_OR_FOLDER...]") + QLatin1Char('\n')
           + QStringLiteral("       sonwright --convert [options] FILE_OR_FOLDER...\n")
           + QStringLiteral("       sonwright --probe FILE...\n\n")
           + t(40101, "Opens the window and adds the files and folders to its list. When a window is already open, they are added to that window.")
           + QStringLiteral("\n\n  --convert   ")
           + t(40102, "converts without a window; \"sonwright --convert --help\" lists its options")
           + QStringLiteral("\n  --probe     ")
           + t(40103, "prints the playing time, size and status of each file")
           + QStringLiteral("\n  --help      ") + t(40104, "shows this text")
           + QStringLiteral("\n  --version   ") + t(40105, "shows the version")
           + QStringLiteral("\n\n") + t(40106, "More in the manual page: man sonwright") + QLatin1Char('\n');
}

QString launchVersionText()
{
    return QStringLiteral("Sonwright %1.%2.%3\n").arg(SW_VERSION_MAJOR).arg(SW_VERSION_MINOR).arg(SW_VERSION_REVISION);
}

QString badOptionText(const QString& option)
{
    return QStringLiteral("sonwright: ")
           + SetCaptionfromINI(QStringLiteral("40107"),
                               QStringLiteral("unknown option %1 (see sonwright --help)"))
                 .replace(QLatin1String("%1"), option)
           + QLatin1Char('\n');
}

void useStoredLanguage()
{
    const settings::CRegister reg;
    const QString stored =
        reg.REGGetSetting(settings::RegRoot::CurrentUser, QString::fromLatin1(settings::kLanguageSection),
                          QString::fromLatin1(settings::kLanguageKey), QString());
    const bool usable = !stored.isEmpty() && !lang::languageFilePath(stored).isEmpty();
    lang::setLanguageFile(usable ? stored : QStringLiteral("English.ini"));
}

} // namespace sw::app
