#pragma once

// The permission bits of files as the system has them, for tests of what the app creates.
#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace vt::test {

// The file's permission bits (0600, 0755, …); -1 when it does not exist.
inline int modeOf(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return -1;
    }
    return int(st.st_mode & 07777);
}

// The usual desktop umask for the scope of a test, so "default permissions" mean 0644.
class UsualUmask {
public:
    UsualUmask()
        : m_old(::umask(022))
    {
    }
    ~UsualUmask() { ::umask(m_old); }
    UsualUmask(const UsualUmask&) = delete;
    UsualUmask& operator=(const UsualUmask&) = delete;

private:
    mode_t m_old;
};

} // namespace vt::test
