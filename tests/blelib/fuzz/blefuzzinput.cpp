/*
 * Pushes one byte string through the library's packet parsers, field reader and text converters
 * and ignores what they return. feedBleLibrary wraps the caller's bytes in a view and hands it to
 * three feeders in turn, which pass no results to each other. A fault therefore shows as a crash,
 * a hang or a sanitizer report.
 */
#include "blefuzzinput.h"

#include "blelib/codec/datautilities.h"
#include "blelib/codec/vdformatconverter.h"
#include "blelib/commands/vdblecommandprofiles.h"
#include "blelib/parsers/vdbledataparsingtools.h"

#include <QByteArray>
#include <QString>

namespace {

// Touches every field so that a bad read cannot be optimised away.
template <typename Record>
void consume(const std::optional<Record> &record)
{
    if (record)
        (void)record->propertyDictionary().size();
}

void feedParsers(QByteArrayView packet)
{
    using Tools = VDBleDataParsingTools;
    consume(Tools::parsePedometerScaleMeasurementData(packet));
    consume(Tools::parseWeightScaleMeasurementData(packet));
    consume(Tools::parseWeightAppendData(packet));
    consume(Tools::parseWeightAppendDataWithNormalWeight(VDWeightData(), packet));
    consume(Tools::parseSphygmometerMeasurementData(packet));
    consume(Tools::parseKitchenMeasurementData(packet));
    consume(Tools::parseHeightMeasurementData(packet));
    // front() needs at least one byte, so an empty packet takes 8. Otherwise the signed first byte
    // gives -13 to 13: 0x80 is -128 and yields -2.
    const int zone = packet.isEmpty() ? 8 : qint8(packet.front()) % 14;
    consume(Tools::parsePedometerCommandRequestForC9(packet, zone));
    consume(Tools::parsePedometerCommandRequestForCA(packet, zone));
}

void feedFieldReader(QByteArrayView packet)
{
    static const QString names[] = {QStringLiteral("uint8"),  QStringLiteral("8bit"),   QStringLiteral("16bit"),
                                    QStringLiteral("uint16"), QStringLiteral("uint24"), QStringLiteral("uint32"),
                                    QStringLiteral("uint40"), QStringLiteral("SFLOAT"), QStringLiteral("FLOAT"),
                                    QStringLiteral("utf8s"),  QStringLiteral("other")};
    // Runs from one before the start to one past the end: a 3-byte packet is read at offsets -1 to
    // 4.
    for (qsizetype offset = -1; offset <= packet.size() + 1; ++offset) {
        for (int code = -1; code <= 14; ++code)
            (void)DataUtilities::parserData(packet, code, offset);
        for (const QString &name : names)
            (void)DataUtilities::parserData(packet, name, offset);
    }
}

void feedTexts(QByteArrayView packet)
{
    // Latin-1 maps each byte to one character; UTF-8 decoding replaces malformed sequences.
    const QString latin1 = QString::fromLatin1(packet);
    const QString utf8 = QString::fromUtf8(packet);
    (void)VDBleDataParsingTools::dataWithString(latin1);
    (void)VDFormatConverter::hexStringUnsignedInteger(latin1);
    (void)VDFormatConverter::translateDeviceIdToSN(latin1);
    (void)VDFormatConverter::stringToInt32(latin1);
    (void)VDFormatConverter::checkCustomBroadcastID(latin1);
    (void)VDFormatConverter::getModelNumberFromBroadcastName(utf8, QStringLiteral("zh-Hans"), "Asia/Shanghai");
    (void)VDBleCommandProfiles::getBroadcastIdCommand(latin1);
    (void)VDBleCommandProfiles::getXorResultsCommand(latin1, 0x12345678);
    (void)VDBleCommandProfiles::getBindingUserNameCommand(1, utf8);
    (void)DataUtilities::parserObject2Data(latin1, 1);
}

} // namespace

void feedBleLibrary(const std::uint8_t *data, std::size_t size)
{
    // The view copies nothing and keeps the exact size, so data must stay alive until the call
    // returns.
    const QByteArrayView packet(reinterpret_cast<const char *>(data), qsizetype(size));
    feedParsers(packet);
    feedFieldReader(packet);
    feedTexts(packet);
}
