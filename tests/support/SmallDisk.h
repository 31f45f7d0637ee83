#pragma once

// A folder on a file system of its own, a few hundred KiB large (tmpfs), that a test fills up
// to meet a full disk. Mounting needs root: where it is refused, ready() is false and the test
// skips itself.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace pellar::test {

class SmallDisk
{
public:
    explicit SmallDisk(int kibibytes = 512)
    {
        if (!m_dir.isValid())
            return;
        const int status = QProcess::execute(
            QStringLiteral("mount"),
            {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
             QStringLiteral("size=%1k,mode=0777").arg(kibibytes), QStringLiteral("tmpfs"), m_dir.path()});
        m_mounted = status == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool ready() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    /// Writes a filler file until the disk refuses more, then frees `leave` bytes of it.
    void fill(qint64 leave = 0)
    {
        QFile filler(m_dir.filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        if (leave > 0)
            filler.resize(qMax<qint64>(0, filler.size() - leave));
    }
    /// Frees the disk again.
    void empty() { QFile::remove(m_dir.filePath(QStringLiteral(".filler"))); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace pellar::test
