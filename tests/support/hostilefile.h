#pragma once

#include <QMetaType>
#include <QString>

/// What a tampered data folder may hold in place of one of the app's files.
namespace HostileFile {

enum class Kind {
    Fifo,        // a reader that opens it waits for a writer that never comes
    DevZeroLink, // a link to an endless device
    Sparse,      // 10 GB of nothing that take no room on disk
    LinkToFile,  // a link to a file elsewhere, which a write must not reach
};

/// Plants @p kind at @p path; a link to a file points at @p target, which is made
/// holding targetBytes().
bool plant(Kind kind, const QString &path, const QString &target = {});
QByteArray targetBytes();
/// A QTest data table of every kind, in the column "kind".
void addRows();

} // namespace HostileFile

Q_DECLARE_METATYPE(HostileFile::Kind)
