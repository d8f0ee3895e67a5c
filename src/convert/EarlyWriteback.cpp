#include "convert/EarlyWriteback.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace sw::convert {

namespace {
constexpr auto kInterval = std::chrono::milliseconds(25);
}

EarlyWriteback::EarlyWriteback(const QString& partPath)
    : path_(QFile::encodeName(partPath))
{
}

EarlyWriteback::~EarlyWriteback()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void EarlyWriteback::poke()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kInterval)
        return;
    last_ = now;
    // The converter (or its encoder process) creates the file; until it exists there is nothing
    // to write.
    if (fd_ < 0)
        fd_ = ::open(path_.constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0)
        ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

} // namespace sw::convert
