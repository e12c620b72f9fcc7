#include "BoundedFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BoundedFile {

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString systemError(int code)
{
    return qt_error_string(code);
}

// Why a file of this kind is refused; empty for a regular file.
QString kindRefusal(const QString& path, mode_t mode)
{
    if (S_ISREG(mode))
        return QString();
    if (S_ISDIR(mode))
        return QStringLiteral("\"%1\" is a folder, not a file.").arg(path);
    return QStringLiteral("\"%1\" is not a regular file (a pipe, a device or a socket cannot be read).").arg(path);
}

QString sizeRefusal(const QString& path, qint64 size, qint64 maxBytes)
{
    return QStringLiteral("\"%1\" is too large: %2 bytes, at most %3 are expected.").arg(path).arg(size).arg(maxBytes);
}

class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::optional<QByteArray> read(const QString& path, qint64 maxBytes, QString* error)
{
    Q_ASSERT(maxBytes >= 0 && maxBytes <= largestBound);
    maxBytes = qBound<qint64>(0, maxBytes, largestBound);
    if (path.isEmpty()) {
        setError(error, QStringLiteral("No file is named."));
        return std::nullopt;
    }
    const QByteArray name = QFile::encodeName(path);

    // The kind and size are checked before the file is opened, so a device
    // is never opened at all, and again on the open descriptor, so a name
    // that changes in between cannot slip through.
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        setError(error, QStringLiteral("\"%1\" cannot be read: %2.").arg(path, systemError(errno)));
        return std::nullopt;
    }
    QString refusal = kindRefusal(path, st.st_mode);
    if (refusal.isEmpty() && st.st_size > maxBytes)
        refusal = sizeRefusal(path, st.st_size, maxBytes);
    if (!refusal.isEmpty()) {
        setError(error, refusal);
        return std::nullopt;
    }

    // O_NONBLOCK: should the name have become a pipe, the open returns at once.
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        setError(error, QStringLiteral("\"%1\" cannot be read: %2.").arg(path, systemError(errno)));
        return std::nullopt;
    }
    const Descriptor file(fd);
    if (::fstat(file.get(), &st) != 0) {
        setError(error, QStringLiteral("\"%1\" cannot be read: %2.").arg(path, systemError(errno)));
        return std::nullopt;
    }
    refusal = kindRefusal(path, st.st_mode);
    if (refusal.isEmpty() && st.st_size > maxBytes)
        refusal = sizeRefusal(path, st.st_size, maxBytes);
    if (!refusal.isEmpty()) {
        setError(error, refusal);
        return std::nullopt;
    }

    // The file may still grow while it is read: one byte beyond the bound
    // is asked for, so growth past it is seen.
    const qint64 limit = maxBytes + 1;
    QByteArray data;
    data.resize(static_cast<int>(qMin<qint64>(qMax<qint64>(st.st_size, 4096) + 1, limit)));
    qint64 got = 0;
    for (;;) {
        if (got == data.size()) {
            if (got >= limit)
                break;
            data.resize(static_cast<int>(qMin<qint64>(2 * got, limit)));
        }
        const ssize_t n = ::read(file.get(), data.data() + got, static_cast<size_t>(data.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            setError(error, QStringLiteral("\"%1\" cannot be read: %2.").arg(path, systemError(errno)));
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got > maxBytes) {
        setError(error, QStringLiteral("\"%1\" is too large: it grew beyond %2 bytes while it was read.")
                            .arg(path).arg(maxBytes));
        return std::nullopt;
    }
    data.resize(static_cast<int>(got));
    return data;
}

} // namespace BoundedFile
