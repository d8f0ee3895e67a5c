#pragma once
// An unreadable folder for tests that run as root. Root reads a folder whatever its mode, through
// the capabilities CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH; this guard takes both out of the
// calling thread's effective set (they stay permitted and come back when it ends), so a folder
// made with mode 000 really cannot be listed by code that runs on this thread.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testutil {

class WithoutReadOverride {
public:
    WithoutReadOverride()
    {
        if (::geteuid() != 0)
            return;  // an ordinary user is refused by the mode alone
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_active = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~WithoutReadOverride()
    {
        if (m_active)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutReadOverride(const WithoutReadOverride&) = delete;
    WithoutReadOverride& operator=(const WithoutReadOverride&) = delete;

    // True when a folder of mode 000 is unreadable on this thread now.
    bool effective() const { return ::geteuid() != 0 || m_active; }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

// Makes `path` a folder that cannot be listed (mode 000).
inline bool makeUnreadableFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    return ::mkdir(native.constData(), 0755) == 0 && ::chmod(native.constData(), 0) == 0;
}

} // namespace testutil
