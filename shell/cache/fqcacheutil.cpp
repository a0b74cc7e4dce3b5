/*
 * Maps plain file names to the Documents folder and passes them to CacheFile, except for the
 * pedometer record's name, whose reads and writes go to two installed functions instead.
 */
#include "fqcacheutil.h"

#include "cachefile.h"

#include "platform/documents.h"

namespace {

const QString kPedometerRecordFile = QStringLiteral("pedometerData.plist");

// Empty until setPedometerRecordFile() runs; both are tested before each call, because calling an
// empty std::function throws.
FQCacheUtil::PedometerWrite s_pedometerWrite;
FQCacheUtil::PedometerRead s_pedometerRead;

} // namespace

QString FQCacheUtil::documentDirectory()
{
    return Documents::dir();
}

bool FQCacheUtil::writeObject(const QVariant &object, const QString &fileName)
{
    if (fileName == kPedometerRecordFile)
        return s_pedometerWrite && s_pedometerWrite(object);
    return CacheFile::write(Documents::path(fileName), object);
}

void FQCacheUtil::writeReplyLater(const ReplyValue &reply, const QString &fileName)
{
    // The record's name is dropped silently here: a raw reply must not replace the file behind the
    // installed merge.
    if (fileName != kPedometerRecordFile)
        CacheFile::writeLater(Documents::path(fileName), reply);
}

QVariant FQCacheUtil::objectFromFile(const QString &fileName)
{
    if (fileName == kPedometerRecordFile)
        return s_pedometerRead ? s_pedometerRead() : QVariant();
    return CacheFile::read(Documents::path(fileName));
}

void FQCacheUtil::removeObjectForName(const QString &fileName)
{
    CacheFile::remove(Documents::path(fileName));
}

void FQCacheUtil::setPedometerRecordFile(PedometerWrite write, PedometerRead read)
{
    // Replaces both functions together, so a later call takes over from an earlier one.
    s_pedometerWrite = std::move(write);
    s_pedometerRead = std::move(read);
}
