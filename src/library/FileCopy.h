#pragma once
// Byte-for-byte copies and kept modification times, for the run's temporary files.
#include <QString>

#include <atomic>

namespace sw::library {

// Copies `from` onto `to` byte for byte (`to` is created or truncated, mode 0644 less the
// umask). Stops early when `stop` becomes true (returns false then). On failure `error` gets the
// system's words and `to` may hold part of the bytes.
bool copyBytes(const QString& from, const QString& to, QString* error = nullptr,
               const std::atomic<bool>* stop = nullptr);

// Gives `to` the modification time of `from`, to the nanosecond where the file system keeps it
// (the access time becomes the same). False when either file cannot be reached.
bool copyModificationTime(const QString& from, const QString& to);

// Renames `from` to `to` unless `to` exists (then false with errno EEXIST); file systems without
// that kind of rename get a check and a plain one.
bool renameNoReplace(const QString& from, const QString& to);

// Replaces `target` by a file holding `bytes`, through a temporary file beside it and a rename,
// so a reader never sees half of it. False (nothing changed) when it could not be written.
bool writeFileAtomically(const QString& target, const QByteArray& bytes);

} // namespace sw::library
