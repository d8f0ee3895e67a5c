#pragma once
// Turns the `file` argument of the open calls into the local 8-bit path the file system takes.
#include "engine/bass.h"

#include <string>

namespace sw::engine {

// With BASS_UNICODE `file` is NUL-terminated UTF-16, otherwise the bytes are taken as they are
// (so names that are not valid UTF-8 still open). Empty when `file` is null.
std::string localPath(const void* file, DWORD flags);

enum class PathKind { Missing, Directory, Unreadable, File };
PathKind pathKind(const std::string& path);

} // namespace sw::engine
