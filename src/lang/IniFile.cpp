/*
 * Turns INI bytes into an ordered list of sections and entries, and back into UTF-8 text. Loading
 * chains a size-limited read, decoding with a Windows-1252 fallback, and a line parser; a file
 * that cannot be opened ends up as an empty document. Repeated sections and keys are kept as they
 * come, and lookups settle on the first. Edits accept only text that keeps the line structure
 * intact, and writing adds quotes where the parser's trimming would otherwise change a value.
 */
#include "lang/IniFile.h"

#include <QFile>
#include <QStringDecoder>

namespace sw::lang {
namespace {

bool isBlank(QChar c)
{
    // CR counts as a blank because the parser splits at LF alone; trimming then removes the CR of
    // a CRLF line end.
    return c == u' ' || c == u'\t' || c == u'\r';
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

QString stripValueQuotes(const QString& value)
{
    // The size test keeps a lone quote character from counting as both ends of a pair. Only one
    // pair comes off.
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

bool sameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreakOrNul(const QString& s)
{
    for (const QChar c : s) {
        if (c == u'\n' || c == u'\r' || c == QChar(0))
            return true;
    }
    return false;
}

// Windows-1252 for 0x80..0x9F; the rest of the code page is Latin-1. Used only when the
// platform's converter lacks the code page.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

QString decodeCp1252(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1252");
    if (decoder.isValid()) {
        QString text = decoder.decode(bytes);
        if (!decoder.hasError())
            return text;
    }
    QString text;
    text.reserve(bytes.size());
    for (const char ch : bytes) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and miss the
        // range test below.
        const auto b = static_cast<unsigned char>(ch);
        text.append(b >= 0x80 && b < 0xA0 ? QChar(kCp1252High[b - 0x80]) : QChar(b));
    }
    return text;
}

} // namespace

QString trimBlanks(QStringView s, TrimEnds ends)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (ends == TrimEnds::Both && end > begin && isBlank(s[end - 1]))
        --end;
    return s.mid(begin, end - begin).toString();
}

QByteArray readIniBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Ask for what the file holds (plus one byte to notice growth), not the whole cap: read(n)
    // allocates n bytes up front, and every caption lookup reads the file.
    const qint64 size = file.size();
    // For a reported size of 100 this asks for 101 bytes, so getting all 101 shows growth. A size
    // of 0, or one at or above the cap, asks for the cap plus one, which is enough to detect an
    // oversized file.
    const qint64 want = size > 0 && size < kMaxIniBytes ? size + 1 : kMaxIniBytes + 1;
    QByteArray bytes = file.read(want);
    if (bytes.size() == want && want <= kMaxIniBytes)
        bytes += file.read(kMaxIniBytes + 1 - want); // it grew while being read
    if (bytes.size() > kMaxIniBytes) {
        // Keep whole lines only: a cut line (or a cut multi-byte character) would read wrongly.
        bytes.truncate(kMaxIniBytes);
        // Without any line break in the kept part there is no whole line, and the result is empty.
        const qsizetype lastBreak = bytes.lastIndexOf('\n');
        bytes.truncate(lastBreak < 0 ? 0 : lastBreak + 1);
    }
    return bytes;
}

QString decodeIniText(const QByteArray& input)
{
    QByteArray bytes = input;
    // Removed ahead of both decoders, so the fallback cannot turn the mark into characters before
    // the first line.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Stateless makes an incomplete sequence at the end an error instead of holding it for a later
    // call, so such bytes also reach the fallback.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decodeCp1252(bytes);
}

IniDocument IniDocument::parse(const QString& text)
{
    IniDocument doc;
    Section* current = nullptr;
    const QStringView all(text);
    qsizetype pos = 0;
    // A last line without LF sets next to the size and pos one past it, which ends the loop.
    while (pos <= all.size()) {
        qsizetype next = all.indexOf(u'\n', pos);
        if (next < 0)
            next = all.size();
        const QString line = trimBlanks(all.mid(pos, next - pos));
        pos = next + 1;

        if (line.isEmpty() || line.front() == u';')
            continue;
        if (line.front() == u'[') {
            // A header without its bracket takes the rest of the line as its name: "[ Abc" gives
            // "Abc".
            qsizetype close = line.indexOf(u']');
            if (close < 0)
                close = line.size();
            doc.m_sections.append(Section{trimBlanks(QStringView(line).mid(1, close - 1)), {}});
            // Appending may move the sections in memory, so the pointer is taken afresh after each
            // append.
            current = &doc.m_sections.last();
            continue;
        }
        // The first equals sign splits the line: "a=b=c" gives key "a" and value "b=c".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || current == nullptr)
            continue; // not a "key=value" line, or a value outside any section
        QString value = trimBlanks(QStringView(line).mid(eq + 1));
        // The value ends at its first NUL, and blanks before that NUL become trailing ones, hence
        // the second trim.
        const qsizetype nul = value.indexOf(QChar(0));
        if (nul >= 0)
            value = trimBlanks(QStringView(value).left(nul));
        // Quotes come off after trimming, so blanks inside them survive.
        current->entries.append(
            Entry{trimBlanks(QStringView(line).left(eq)), stripValueQuotes(value)});
    }
    return doc;
}

IniDocument IniDocument::load(const QString& path)
{
    return parse(decodeIniText(readIniBytes(path)));
}

const IniDocument::Section* IniDocument::findSection(const QString& section) const
{
    // Like the profile-string service, only the first section of a name is searched.
    for (const Section& s : m_sections) {
        if (sameName(s.name, section))
            return &s;
    }
    return nullptr;
}

IniDocument::Section* IniDocument::findSection(const QString& section)
{
    return const_cast<Section*>(std::as_const(*this).findSection(section));
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (s == nullptr)
        return std::nullopt;
    // Parsed keys are stored trimmed, so the wanted key must be too. A key present with no text
    // returns an empty string, not nullopt.
    const QString wanted = trimBlanks(key);
    for (const Entry& e : s->entries) {
        if (sameName(e.key, wanted))
            return e.value;
    }
    return std::nullopt;
}

bool IniDocument::hasSection(const QString& section) const
{
    return findSection(section) != nullptr;
}

bool IniDocument::isWritableSectionName(const QString& name)
{
    // A closing bracket inside the name would end it early when read back.
    return !hasLineBreakOrNul(name) && !name.contains(u']') && name == trimBlanks(name);
}

bool IniDocument::isWritableKey(const QString& key)
{
    if (hasLineBreakOrNul(key) || key.contains(u'=') || key != trimBlanks(key))
        return false;
    // A key starting with either character would be read back as a header or a comment. An empty
    // key is allowed, since "=x" parses to one.
    return key.isEmpty() || (key.front() != u'[' && key.front() != u';');
}

bool IniDocument::isWritableValue(const QString& value)
{
    return !hasLineBreakOrNul(value);
}

bool IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    // Checked before any change, so a refused call does not leave a new empty section behind.
    if (!isWritableSectionName(section) || !isWritableKey(key) || !isWritableValue(value))
        return false;
    Section* s = findSection(section);
    if (s == nullptr) {
        m_sections.append(Section{section, {}});
        s = &m_sections.last();
    }
    // Only the first match is replaced, the one value() returns; later duplicates stay as they
    // are.
    for (Entry& e : s->entries) {
        if (sameName(e.key, key)) {
            e.value = value;
            return true;
        }
    }
    s->entries.append(Entry{key, value});
    return true;
}

bool IniDocument::removeValue(const QString& section, const QString& key)
{
    Section* s = findSection(section);
    if (s == nullptr)
        return false;
    const QString wanted = trimBlanks(key);
    // Removes all duplicates in the section found, or the next one would surface in value().
    return s->entries.removeIf([&](const Entry& e) { return sameName(e.key, wanted); }) > 0;
}

bool IniDocument::removeSection(const QString& section)
{
    // Takes out each section of that name, since findSection would otherwise land on the next.
    return m_sections.removeIf([&](const Section& s) { return sameName(s.name, section); }) > 0;
}

QByteArray IniDocument::serialize() const
{
    QString out;
    for (const Section& s : m_sections) {
        if (!out.isEmpty())
            out += u'\n';
        out += u'[' + s.name + QStringLiteral("]\n");
        for (const Entry& e : s.entries) {
            const QString& v = e.value;
            // Quote a value the reader would otherwise trim or unquote.
            const bool needsQuotes =
                !v.isEmpty() && (isBlank(v.front()) || isBlank(v.back()) ||
                                 (v.size() >= 2 && isQuote(v.front()) && v.back() == v.front()));
            out += e.key + u'=' + (needsQuotes ? u'"' + v + u'"' : v) + u'\n';
        }
    }
    return out.toUtf8();
}

} // namespace sw::lang
