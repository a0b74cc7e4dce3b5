/*
 * Creates the pipe, link or file that a test puts in place of an app file, and supplies the data
 * rows that run a test once for each kind. plant() reports false as soon as one of its steps
 * fails.
 */
#include "hostilefile.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>

namespace HostileFile {

QByteArray targetBytes()
{
    return QByteArrayLiteral("not the app's: a file the planted link points at\n");
}

void addRows()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("FIFO") << Kind::Fifo;
    QTest::newRow("link to /dev/zero") << Kind::DevZeroLink;
    QTest::newRow("sparse 10 GB") << Kind::Sparse;
    QTest::newRow("link to a file elsewhere") << Kind::LinkToFile;
}

bool plant(Kind kind, const QString &path, const QString &target)
{
    switch (kind) {
    case Kind::Fifo:
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case Kind::DevZeroLink:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case Kind::Sparse: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(10LL * 1024 * 1024 * 1024);
    }
    case Kind::LinkToFile: {
        QFile file(target);
        // The bytes are flushed before the link is made, so the target is complete by the time @p
        // path leads to it.
        return file.open(QIODevice::WriteOnly) && file.write(targetBytes()) == targetBytes().size() && file.flush()
               && QFile::link(target, path);
    }
    }
    return false;
}

} // namespace HostileFile
