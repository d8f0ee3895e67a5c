#pragma once
// Starts writing a temporary output to disk while its converter is still filling it. The flush
// that ends the row (finishOutput) then waits for the last few blocks only, not the whole file.
#include <QByteArray>
#include <QString>

#include <chrono>

namespace sw::convert {

class EarlyWriteback {
public:
    explicit EarlyWriteback(const QString& partPath);
    ~EarlyWriteback();
    EarlyWriteback(const EarlyWriteback&) = delete;
    EarlyWriteback& operator=(const EarlyWriteback&) = delete;

    // After each block, on the converter's thread: at most every 25 ms, asks the system to start
    // writing what the file holds so far (without waiting for it).
    void poke();

private:
    QByteArray path_;
    int fd_ = -1;
    std::chrono::steady_clock::time_point last_{};
};

} // namespace sw::convert
