/*
 * Sorts the command line into a single LaunchRequest and supplies the texts printed for it.
 * Parsing reads neither settings nor captions. The usage and bad-option texts are built from
 * lang::caption at the time of the call, so useStoredLanguage must run before them if they are to
 * appear in the stored language.
 */
#include "app/LaunchArguments.h"

#include "lang/CaptionLookup.h"
#include "lang/MessageTable.h"
#include "settings/LanguageChoice.h"
#include "settings/Register.h"

#include <QFileInfo>

namespace sw::app {

LaunchRequest parseLaunchArguments(const QStringList& args)
{
    LaunchRequest request;
    // Checked only in first place: "a.mp3 --convert" reaches the loop below and ends as BadOption
    // with "--convert".
    if (!args.isEmpty() && (args.first() == QLatin1String("--convert") || args.first() == QLatin1String("--probe"))) {
        request.kind = args.first() == QLatin1String("--convert") ? LaunchRequest::Kind::Convert
                                                                  : LaunchRequest::Kind::Probe;
        request.arguments = args.mid(1);
        return request;
    }
    bool optionsEnded = false;
    for (const QString& arg : args) {
        // Only the first "--" is dropped; after it, "--help" or another "--" is taken as a file
        // name.
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is a file name like any other.
        if (!optionsEnded && arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            // A fresh request leaves behind the files gathered so far: "a.mp3 --help" yields Help
            // with no arguments.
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
    return lang::caption(40100) + QLatin1Char('\n')
           + QStringLiteral("       sonwright --convert [options] FILE_OR_FOLDER...\n")
           + QStringLiteral("       sonwright --probe FILE...\n\n")
           + lang::caption(40101)
           + QStringLiteral("\n\n  --convert   ")
           + lang::caption(40102)
           + QStringLiteral("\n  --probe     ")
           + lang::caption(40103)
           + QStringLiteral("\n  --help      ") + lang::caption(40104)
           + QStringLiteral("\n  --version   ") + lang::caption(40105)
           + QStringLiteral("\n\n") + lang::caption(40106) + QLatin1Char('\n');
}

QString launchVersionText()
{
    return QStringLiteral("Sonwright %1.%2.%3\n").arg(SW_VERSION_MAJOR).arg(SW_VERSION_MINOR).arg(SW_VERSION_REVISION);
}

QString badOptionText(const QString& option)
{
    // The option goes in after the caption is fetched and is not scanned again, so a "%1" typed by
    // the user is printed unchanged.
    return QStringLiteral("sonwright: ")
           + lang::caption(40107).replace(QLatin1String("%1"), option)
           + QLatin1Char('\n');
}

void useStoredLanguage()
{
    const settings::CRegister reg;
    const QString stored =
        reg.REGGetSetting(settings::RegRoot::CurrentUser, QString::fromLatin1(settings::kLanguageSection),
                          QString::fromLatin1(settings::kLanguageKey), QString());
    // A stored name counts only if a language file is found for it; otherwise English.ini is used.
    const bool usable = !stored.isEmpty() && !lang::languageFilePath(stored).isEmpty();
    lang::setLanguageFile(usable ? stored : QStringLiteral("English.ini"));
}

} // namespace sw::app
