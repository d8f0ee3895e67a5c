#pragma once
// The list of files of `--files-from`, read as a stream (one name at a time, so a list of any
// length needs no more memory than its longest name), and what the command line does with a
// file's name as bytes: the reversible text of a name that is not valid UTF-8, and the shard a
// name falls into.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <optional>

namespace sw::cli {

class NameList {
public:
    NameList() = default;
    ~NameList();
    NameList(const NameList&) = delete;
    NameList& operator=(const NameList&) = delete;

    // `file` is a path, or "-" for standard input. `nulSeparated`: names end with a NUL byte
    // (find -print0), else with a newline. Returns the one-line error when the file cannot be
    // read.
    QString open(const QString& file, bool nulSeparated);
    // The next name, as the bytes it has in the list (empty names are passed over); nothing at
    // the end of the list.
    std::optional<QByteArray> next();

private:
    FILE* m_file = nullptr;
    bool m_ownsFile = false;
    int m_separator = '\n';
    char* m_buffer = nullptr;
    size_t m_capacity = 0;
};

// The name's text: valid UTF-8 decoded; otherwise each byte that is not part of a valid UTF-8
// sequence becomes the lone surrogate U+DC00 + byte (U+DC80..U+DCFF), as Python's
// "surrogateescape" does, so the bytes can be told back exactly. `valid` says which it was.
QString escapedName(const QByteArray& bytes, bool* valid = nullptr);

// 64-bit FNV-1a of the bytes (offset basis 14695981039346656037, prime 1099511628211).
std::uint64_t fnv1a64(const QByteArray& bytes);

// The shard (1..count) a name falls into: FNV-1a 64 of its bytes, modulo count, plus one.
int shardOf(const QByteArray& name, int count);

} // namespace sw::cli
