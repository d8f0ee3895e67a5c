// The language-file reader and the caption lookup on arbitrary file contents: no crash, every
// caption within the length limit, and the reader's own output reads back to the same document.
#include "FuzzTemp.h"
#include "lang/CaptionLookup.h"
#include "lang/IniFile.h"
#include "lang/RawLookup.h"

#include <QString>
#include <cstdlib>

namespace {

// Aborting ends the process in every build type, whereas assert would vanish when NDEBUG is
// defined; the fuzzer then keeps the input that led here.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Compares names, keys and values exactly and in order, so a changed letter case or a swapped
// entry counts as a difference. The sizes are compared before the elements, which keeps the
// indexing into b within range.
bool sameDocument(const sw::lang::IniDocument& a, const sw::lang::IniDocument& b)
{
    const auto& sa = a.sections();
    const auto& sb = b.sections();
    if (sa.size() != sb.size())
        return false;
    for (qsizetype i = 0; i < sa.size(); ++i) {
        if (sa[i].name != sb[i].name || sa[i].entries.size() != sb[i].entries.size())
            return false;
        for (qsizetype j = 0; j < sa[i].entries.size(); ++j) {
            if (sa[i].entries[j].key != sb[i].entries[j].key ||
                sa[i].entries[j].value != sb[i].entries[j].value)
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Runs on the first input only. The language folder and file name set here must stay in step
    // with the path written below, or the lookups would read some other file.
    static const QString dir = [] {
        const QString d = QString::fromStdString(swfuzz::tempDir());
        sw::lang::setLanguageDir(d);
        sw::lang::setLanguageFile(QStringLiteral("Fuzz.ini"));
        return d;
    }();
    const std::string path = swfuzz::tempDir() + "/Fuzz.ini";
    if (!swfuzz::writeFile(path, data, size))
        return 0;

    // Besides numeric ids, the list holds an empty and a non-numeric one. The blanks around the
    // default send untrimmed text through the lookup as well.
    static const char* const kIds[] = {"10010", "10021", "20007", "20013", "30005", "0", "", "x"};
    for (const char* id : kIds) {
        const QString text = sw::lang::detail::lookupText(QString::fromLatin1(id), QStringLiteral(" Default "));
        check(text.size() <= sw::lang::kMaxCaptionLength);
    }
    // Reading by path and reading through the configured folder and name must agree; both calls
    // use the same id and an empty default, so only the route to the file differs.
    const QString direct =
        sw::lang::detail::lookupTextInFile(QString::fromStdString(path), QStringLiteral("10010"), QString());
    check(direct == sw::lang::detail::lookupText(QStringLiteral("10010"), QString()));

    // The parsed document is compared, not the raw bytes, because parsing drops comment lines and
    // blanks that the serialized text need not bring back.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const sw::lang::IniDocument doc = sw::lang::IniDocument::parse(sw::lang::decodeIniText(bytes));
    const sw::lang::IniDocument again =
        sw::lang::IniDocument::parse(sw::lang::decodeIniText(doc.serialize()));
    check(sameDocument(doc, again));
    return 0;
}
