#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class ReplyValue;

/// Whole objects kept in suffix-typed files of the Documents folder (see CacheFile).
///
/// "pedometerData.plist" is the pedometer record file: its owner installs the merge
/// and the read with setPedometerRecordFile(); until then that name is neither
/// written nor read.
class FQCacheUtil
{
public:
    FQCacheUtil() = delete;

    static QString documentDirectory();
    /// True when the file was written.
    static bool writeObject(const QVariant &object, const QString &fileName);
    /// Writes a reply's map or list later, off the UI thread, from the reply as it is
    /// (CacheFile::writeLater()); the stored object reads back as toVariant() of it.
    static void writeReplyLater(const ReplyValue &reply, const QString &fileName);
    /// The stored object; an invalid QVariant when there is none.
    static QVariant objectFromFile(const QString &fileName);
    /// Deletes the file when it exists; a failure is ignored.
    static void removeObjectForName(const QString &fileName);

    using PedometerWrite = std::function<bool(const QVariant &record)>;
    using PedometerRead = std::function<QVariant()>;
    static void setPedometerRecordFile(PedometerWrite write, PedometerRead read);
};
