/*
 * Reads file names as raw bytes from a list file or standard input, turns such bytes into
 * displayable text, and maps them to numbered shards. A list is opened first and then drained by
 * repeated reads that share one growing buffer, which lives until destruction. Names stay
 * undecoded until escaping, so ones that are not valid UTF-8 survive reading and hashing
 * unchanged.
 */
#include "cli/NameList.h"

#include <QFile>
#include <QStringDecoder>

#include <cstdlib>

namespace sw::cli {

NameList::~NameList()
{
    if (m_ownsFile && m_file)
        std::fclose(m_file);
    std::free(m_buffer);
}

QString NameList::open(const QString& file, bool nulSeparated)
{
    m_separator = nulSeparated ? '\0' : '\n';
    if (file == QLatin1String("-")) {
        // Standard input is borrowed: m_ownsFile is not set here, so the destructor leaves the
        // stream open.
        m_file = stdin;
        return {};
    }
    m_file = std::fopen(QFile::encodeName(file).constData(), "rbe");
    if (!m_file)
        return QStringLiteral("cannot read the list of files '%1'").arg(file);
    m_ownsFile = true;
    return {};
}

std::optional<QByteArray> NameList::next()
{
    if (!m_file)
        return std::nullopt;
    for (;;) {
        const ssize_t length = ::getdelim(&m_buffer, &m_capacity, m_separator, m_file);
        if (length < 0)
            return std::nullopt;
        qsizetype size = length;
        // The last record may lack a separator, so strip one only if present; blank records are
        // then skipped rather than ending the list.
        if (size > 0 && m_buffer[size - 1] == char(m_separator))
            --size;
        if (size > 0)
            return QByteArray(m_buffer, size);
    }
}

namespace {

// Length of the valid UTF-8 sequence at `p` (at most `left` bytes), 0 when it is not one.
int utf8SequenceLength(const unsigned char* p, qsizetype left)
{
    const unsigned char b = p[0];
    int length = 0;
    char32_t code = 0;
    if (b < 0x80)
        return 1;
    // C0 and C1 are left out because they could only begin overlong forms.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        code = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        code = b & 0x07;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not valid UTF-8.
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF
        || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString escapedName(const QByteArray& bytes, bool* valid)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (!decoder.hasError()) {
        if (valid)
            *valid = true;
        return text;
    }
    if (valid)
        *valid = false;
    text.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int length = utf8SequenceLength(p + i, bytes.size() - i);
        if (length == 0) {
            // An invalid byte becomes a lone low surrogate, so 0xFF gives U+DCFF. Valid UTF-8
            // cannot produce one, which keeps the two distinguishable.
            text += QChar(char16_t(0xDC00 + p[i]));
            ++i;
            continue;
        }
        text += QString::fromUtf8(bytes.constData() + i, length);
        i += length;
    }
    return text;
}

std::uint64_t fnv1a64(const QByteArray& bytes)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        // Without the cast, a signed char of 0x80 or above would sign-extend and alter the upper
        // hash bits.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

int shardOf(const QByteArray& name, int count)
{
    // Shards count from 1: with a count of 4, remainder 3 gives shard 4.
    return count < 1 ? 1 : int(fnv1a64(name) % std::uint64_t(count)) + 1;
}

} // namespace sw::cli
