#pragma once

#include <QString>

#include <memory>

/// A folder of this process's own (owner-only; in memory where the session has a private
/// runtime folder) for the private copies of files that Qt opens by name, and for Qt's lock files
/// beside them: nobody else can put a file in it, so nothing there waits on another
/// account. It is removed when its last holder goes; one left by a process that was killed
/// is removed by the next process that makes one.
class ScratchFolder
{
    Q_DISABLE_COPY_MOVE(ScratchFolder)
public:
    /// The process's folder, made on the first call and shared while it is held; null when
    /// none can be made.
    static std::shared_ptr<ScratchFolder> acquire();
    ~ScratchFolder();

    QString path() const { return m_path; }
    /// Where the folders are made: the session's runtime folder when it is the user's alone,
    /// else the data folder's "scratch" folder; never a folder other accounts may write.
    /// Empty when that folder cannot be one of the user's only (a link stands in its place).
    static QString base();
    /// The start of every such folder's name.
    static constexpr char kPrefix[] = "korvane-scratch-";

private:
    ScratchFolder(const QString &path, int lockFd);

    QString m_path;
    int m_lockFd;
};
