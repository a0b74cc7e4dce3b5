/*
 * Converts a sleep record to a keyed map and back, with encode() and decode() sharing one set of
 * key constants. Absence survives the round trip: a null text or invalid number is skipped on
 * writing, and its missing key reads back as null or invalid.
 */
#include "vdsleeprecord.h"

namespace {

// These strings are the stored format; after a change, maps written with the old key decode with
// that field empty.
const QString kAccountId = QStringLiteral("AccountId");
const QString kMemberId = QStringLiteral("MemberId");
const QString kDeviceId = QStringLiteral("DeviceId");
const QString kMeasurementDate = QStringLiteral("MeasurementDate");
const QString kUtc = QStringLiteral("Utc");
const QString kSleepLevel = QStringLiteral("SleepLevel");
const QString kRemark = QStringLiteral("Remark");

void putText(QVariantMap &archive, const QString &key, const QString &text)
{
    // Tests for null, not for empty: a text of length zero is stored and comes back as such.
    if (!text.isNull())
        archive.insert(key, text);
}

void putNumber(QVariantMap &archive, const QString &key, const QVariant &number)
{
    // A number 0 is valid and is therefore stored.
    if (number.isValid())
        archive.insert(key, number);
}

QString textAt(const QVariantMap &archive, const QString &key)
{
    const QVariant value = archive.value(key);
    // Without the type check toString() would turn a stored number 5 into the text "5".
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QVariant numberAt(const QVariantMap &archive, const QString &key)
{
    const QVariant value = archive.value(key);
    // Numeric text such as "12" is refused here, not converted.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return value;
    default:
        return {};
    }
}

} // namespace

QVariantMap VDSleepRecord::encode() const
{
    QVariantMap archive;
    putText(archive, kAccountId, m_accountId);
    putText(archive, kMemberId, m_memberId);
    putText(archive, kDeviceId, m_deviceId);
    putText(archive, kMeasurementDate, m_measurementDate);
    putNumber(archive, kUtc, m_utc);
    putNumber(archive, kSleepLevel, m_sleepLevel);
    putText(archive, kRemark, m_remark);
    return archive;
}

VDSleepRecord VDSleepRecord::decode(const QVariantMap &archive)
{
    VDSleepRecord record;
    record.setAccountId(textAt(archive, kAccountId));
    record.setMemberId(textAt(archive, kMemberId));
    record.setDeviceId(textAt(archive, kDeviceId));
    record.setMeasurementDate(textAt(archive, kMeasurementDate));
    record.setUtc(numberAt(archive, kUtc));
    record.setSleepLevel(numberAt(archive, kSleepLevel));
    record.setRemark(textAt(archive, kRemark));
    return record;
}
