/*
 * Checks the packets built by the command functions and the settings records, byte for byte
 * against fixed hex. In the data-driven tests a method ending in _data fills a table, and its
 * partner runs once per row, fetching the input and the expected command. Several numbers are also
 * read back through the library's own decoders, so encoder and decoder have to agree with each
 * other as well as with the hex. Refused input is expected to give an empty array. The password
 * tests hold a log capture as well, to show that building an answer logs nothing.
 */
#include "blelib/codec/vdformatconverter.h"
#include "blelib/commands/vdblecommandprofiles.h"
#include "blelib/commands/vdpedometeralarmclock.h"
#include "blelib/commands/vdpedometeruserinfo.h"
#include "blelib/commands/vdproductuserinfo.h"
#include "blelib/commands/vdvibrationvoice.h"
#include "blelib/log/blelogcapture.h"
#include "blelib/parsers/vdbledataparsingtools.h"
#include "support/manualclock.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QObject>
#include <QTest>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Reads four bytes, least significant first: 41 00 00 00 gives 65. Each byte passes through quint8
// because a plain char may be signed, and 0xFF would then widen to a negative number and spoil the
// higher bits. The caller must make sure that at + 3 lies inside the array.
quint32 le32(const QByteArray &bytes, int at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16
        | quint32(quint8(bytes[at + 3])) << 24;
}

} // namespace

class TestVDBleCommandProfiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Every level prints, so that a secret written at any level would be seen.
        BleDebugLogger::setDebugMode(true);
    }

    void clockCommandCarriesTheWallClock_data()
    {
        // One zone lies east of UTC and the other west, so a builder that sent UTC instead of
        // local time would fail in both directions.
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("Asia/Shanghai") << QByteArray("Asia/Shanghai");
        QTest::newRow("America/New_York") << QByteArray("America/New_York");
    }
    void clockCommandCarriesTheWallClock()
    {
        QFETCH(QByteArray, zone);
        TestEnv env(zone);
        const QTimeZone tz(zone);
        ScopedManualClock clock(QDateTime(QDate(2010, 1, 1), QTime(0, 1, 5), tz), tz);
        // The clock stands 65 seconds after local midnight on 2010-01-01. 65 is 0x41, so the count
        // starts at that midnight and follows the command byte 02 least significant byte first.
        QCOMPARE(VDBleCommandProfiles::getUtcCommand().toHex(), QByteArray("0241000000"));
        clock->setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 0), tz));
        const QByteArray command = VDBleCommandProfiles::getUtcCommand();
        QCOMPARE(command.size(), 5);
        // The decoder turns the count back into the local time that was set, not into UTC, which
        // makes the expected text the same for both zones.
        QCOMPARE(VDFormatConverter::dateFromUTC(le32(command, 1)), QStringLiteral("2026-12-14 09:00:00"));
    }

    void disconnect()
    {
        QCOMPARE(VDBleCommandProfiles::getDisconnectCommand().toHex(), QByteArray("22"));
    }

    void broadcastId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("worked example: A1B2C3D4") << QStringLiteral("A1B2C3D4") << hex("21a1b2c3d4");
        QTest::newRow("worked example: ninth character dropped") << QStringLiteral("A1B2C3D4E") << hex("21a1b2c3d4");
        QTest::newRow("lower case") << QStringLiteral("0a1b2c3d") << hex("210a1b2c3d");
        // One letter outside the hex digits, here G, refuses the whole id; the valid pairs before
        // it are not sent either.
        QTest::newRow("not hex: refused") << QStringLiteral("A1B2C3G4") << QByteArray();
        QTest::newRow("empty: refused") << QString() << QByteArray();
    }
    void broadcastId()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, command);
        const QByteArray built = VDBleCommandProfiles::getBroadcastIdCommand(id);
        QCOMPARE(built.toHex(), command.toHex());
        // With 0x21 passed as a second argument the builder returns the id bytes without the
        // leading command byte. Refused ids fit the same check, since mid(1) of an empty array is
        // empty.
        QCOMPARE(VDBleCommandProfiles::getBroadcastIdCommand(id, QVariant(0x21)).toHex(), command.mid(1).toHex());
        // Round trip: the id's bytes read back as the id.
        if (!built.isEmpty())
            QCOMPARE(QString::fromLatin1(built.mid(1).toHex()).toUpper(), id.left(8).toUpper());
    }

    void answerToTheRandomNumber_data()
    {
        QTest::addColumn<quint32>("password");
        QTest::addColumn<quint32>("random");
        // Worked through: 0xA1B2C3D4 XOR 0x12345678 is 0xB38695AC, so the packet is 20 ac 95 86
        // b3.
        QTest::newRow("typical") << quint32(0xA1B2C3D4) << quint32(0x12345678);
        QTest::newRow("zero random number") << quint32(0xDEADBEEF) << quint32(0);
        QTest::newRow("equal values") << quint32(0x01020304) << quint32(0x01020304);
    }
    void answerToTheRandomNumber()
    {
        QFETCH(quint32, password);
        QFETCH(quint32, random);
        // The password as the device sent it: its bytes least significant first, as hex text.
        const QString text = VDFormatConverter::uint32toHexString(password);
        // The capture has to exist before the call, otherwise lines written during it would be
        // missed.
        BleLogCapture capture;
        const QByteArray answer = VDBleCommandProfiles::getXorResultsCommand(text, random);
        QVERIFY(capture.lines().isEmpty()); // neither the password nor the answer is logged
        QCOMPARE(answer.size(), 5);
        QCOMPARE(quint8(answer[0]), quint8(0x20));
        // XOR undoes itself: applying the random number to the answer a second time must give the
        // password back.
        QCOMPARE(le32(answer, 1) ^ random, password);
        // Byte by byte: the answer bytes are the password packet's bytes XOR the random packet's.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(quint8(answer[1 + i]), quint8((password >> (8 * i)) ^ (random >> (8 * i))));
    }

    void answerOfAnyPasswordText_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("answer");
        // The random number 0x04030201 goes out as 01 02 03 04 when the password reads as 0.
        QTest::newRow("empty") << QString() << hex("2001020304");
        // Fewer than eight digits count as password 0, not as a shorter number, so the random
        // bytes go out unchanged.
        QTest::newRow("seven digits") << QStringLiteral("D4C3B2A") << hex("2001020304");
        // Taken pair by pair from the end, the text reads AZB2C3D4, and reading stops at Z with
        // the value 0x0A. Only the first answer byte changes: 0x0A XOR 0x01 is 0x0B.
        QTest::newRow("stops at a letter that is no digit") << QStringLiteral("D4C3B2AZ") << hex("200b020304");
        // The text D4C3B2A1 stands for the bytes d4 c3 b2 a1; XOR with 01 02 03 04 gives d5 c1 b1
        // a5, and the trailing F has no effect.
        QTest::newRow("nine digits: the first eight count") << QStringLiteral("D4C3B2A1F") << hex("20d5c1b1a5");
    }

    void answerOfAnyPasswordText()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, answer);
        BleLogCapture capture;
        QCOMPARE(VDBleCommandProfiles::getXorResultsCommand(password, 0x04030201), answer);
        QVERIFY(capture.lines().isEmpty());
    }

    void bindingUserName_data()
    {
        QTest::addColumn<quint64>("user");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("command");
        // The name field is always 16 bytes, filled up with spaces: 3 letters and 13 spaces, which
        // with the command byte and the user number makes 18 bytes.
        QTest::newRow("worked example: three letters") << quint64(1) << QStringLiteral("Ann")
                                                       << (hex("0301") + "Ann" + QByteArray(13, ' '));
        QTest::newRow("worked example: user 0 refused") << quint64(0) << QStringLiteral("Ann") << QByteArray();
        QTest::newRow("empty name refused") << quint64(1) << QString() << QByteArray();
        QTest::newRow("exactly 16 bytes") << quint64(2) << QStringLiteral("abcdefghijklmnop")
                                          << (hex("0302") + "abcdefghijklmnop");
        // Six Han characters are 18 bytes: five fit, the sixth is not cut in half.
        QTest::newRow("cut at a character boundary") << quint64(3) << QStringLiteral("步行者步行者")
                                                     << (hex("0303") + QStringLiteral("步行者步行").toUtf8() + ' ');
        QTest::newRow("user number keeps its low byte") << quint64(0x102) << QStringLiteral("A")
                                                        << (hex("0302") + "A" + QByteArray(15, ' '));
    }
    void bindingUserName()
    {
        QFETCH(quint64, user);
        QFETCH(QString, name);
        QFETCH(QByteArray, command);
        const QByteArray built = VDBleCommandProfiles::getBindingUserNameCommand(user, name);
        QCOMPARE(built.toHex(), command.toHex());
        if (!built.isEmpty())
            QCOMPARE(built.size(), 18);
    }

    void pedometerUserMessage_data()
    {
        QTest::addColumn<int>("gender");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("weekStart");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<bool>("queued");
        // The second byte is a bit mask of the fields that follow. Level 6 is out of range, so its
        // bit 0x04 is missing (0x13 instead of 0x17) and its byte is left out, which moves the
        // week start forward by one place.
        QTest::newRow("worked example: level 6 left out") << 2 << 6 << 1 << hex("041364010201") << true;
        QTest::newRow("everything valid") << 1 << 5 << 2 << hex("04176401010502") << true;
        // Bit 0x01 stays set when gender, level and week start are all invalid. The packet is
        // still built, but the record does not ask to be sent.
        QTest::newRow("nothing valid") << 0 << 0 << 3 << hex("04016401") << false;
    }
    void pedometerUserMessage()
    {
        QFETCH(int, gender);
        QFETCH(int, level);
        QFETCH(int, weekStart);
        QFETCH(QByteArray, command);
        QFETCH(bool, queued);
        VDPedometerUserInfo info;
        info.setUserNo(1);
        info.setUserGender(gender);
        info.setAthleteActivityLevel(level);
        info.setWeekStart(weekStart);
        QCOMPARE(info.userMessageCommandData().toHex(), command.toHex());
        QCOMPARE(info.isUserMessageSetting(), queued);
    }

    void pedometerCurrentState()
    {
        VDPedometerUserInfo info;
        info.setUserNo(1);
        // Age 0 still counts as a value to send, as the end of this test shows, so only a negative
        // age leaves the field out.
        info.setAge(-1);
        // Worked example: nothing valid gives the 4 bytes 05 01 U user.
        QCOMPARE(info.currentStateCommandData().toHex(), QByteArray("05010001"));
        QVERIFY(!info.isCurrentStateSetting());

        info.setWeight(65.5);
        info.setHeight(1.75);
        info.setAge(30);
        info.setHourSystem(1);
        info.setLengthUnit(2);
        const QByteArray command = info.currentStateCommandData();
        // The mask 0x4b announces the fields, 0c holds the units and 01 the user. Weight is the
        // decimal float 0xFF00028F: mantissa 0x28F = 655, exponent -1, hence 65.5. Height is the
        // short form 0xE0AF: mantissa 0x0AF = 175, exponent -2, hence 1.75. The last byte, 1e, is
        // age 30.
        QCOMPARE(command.toHex(), QByteArray("054b0c01" "8f0200ff" "afe0" "1e"));
        QVERIFY(info.isCurrentStateSetting());
        // Round trip through the packet decoders.
        QCOMPARE(VDBleDataParsingTools::translateFLOAT(le32(command, 4)), 65.5);
        QCOMPARE(VDBleDataParsingTools::translateSFLOAT(quint16(quint8(command[8]) | quint8(command[9]) << 8)), 1.75);

        info.setAge(0);
        QCOMPARE(quint8(info.currentStateCommandData()[1]), quint8(0x4B)); // age 0 is still sent
        QVERIFY(!info.isCurrentStateSetting());                           // but does not queue the command
    }

    void pedometerWeekTargetAndUnits()
    {
        VDPedometerUserInfo info;
        info.setUserNo(7);
        QCOMPARE(info.weekTargetCommandData().toHex(), QByteArray("080107")); // worked example
        QVERIFY(!info.isWeekStartSetting());
        info.setTargetStep(10000);
        const QByteArray target = info.weekTargetCommandData();
        // The target adds bit 0x02 to the mask and four bytes. 10000 is stored as mantissa 1 with
        // exponent 4, so the float is 0x04000001 and not 10000 with exponent 0; both mean the same
        // number, but only this form matches the expected bytes.
        QCOMPARE(target.toHex(), QByteArray("08030701000004"));
        QCOMPARE(VDBleDataParsingTools::translateFLOAT(le32(target, 3)), 10000.0);
        // No week start was set on this record; the target step alone turns this flag on.
        QVERIFY(info.isWeekStartSetting());

        QCOMPARE(info.unitConversionCommandData().toHex(), QByteArray("050000"));
        QVERIFY(!info.isUnitConversionSetting());
        info.setLengthUnit(1);
        // Whether the command is wanted cannot be read from its bytes: length unit 1 is a real
        // setting, yet it encodes as zero just like an unset one.
        QVERIFY(info.isUnitConversionSetting());
        QCOMPARE(info.unitConversionCommandData().toHex(), QByteArray("050000"));
        info.setHourSystem(1);
        info.setLengthUnit(2);
        // Hour system 1 and length unit 2 together give 0x0c, the same value that the current
        // state command carries as its third byte.
        QCOMPARE(info.unitConversionCommandData().toHex(), QByteArray("05000c"));
        QCOMPARE(info.currentStateBytes(), info.unitConversionCommandData());
        info.setHourSystem(2);
        info.setLengthUnit(0);
        // Hour system 2 is enough to queue the command although the length unit is back at 0 and
        // the bytes are all zero again apart from the command.
        QVERIFY(info.isUnitConversionSetting());
        QCOMPARE(info.unitConversionCommandData().toHex(), QByteArray("050000"));
    }

    void alarmClock()
    {
        VDPedometerAlarmClock alarm;
        // The 32 characters are hex text, so they stand for 16 zero bytes: four alarms of switch,
        // day, hour and minute, sent even when nothing is set.
        QCOMPARE(alarm.getData().toHex(), QByteArray("4207") + QByteArray(32, '0'));
        alarm.setSwitch1(1);
        alarm.setDay1(0x7F);
        alarm.setHour1(7);
        alarm.setMinute1(30);
        alarm.setMinute4(-1);
        // The packet keeps one byte per value, so minute4 = -1 goes out as ff. The property
        // dictionary and the description below still show it as -1.
        QCOMPARE(alarm.getData().toHex(), QByteArray("420701" "7f071e" "00000000" "00000000" "000000ff"));
        QVERIFY(VDFormatConverter::descriptionOf(VDFormatConverter::dictionaryWithProperty(&alarm))
                    .contains(QStringLiteral("    minute4 = -1;\n")));
        QCOMPARE(alarm.description(),
                 QStringLiteral("66,7,\n---1,127,7,30,\n---0,0,0,0,\n---0,0,0,0,\n---0,0,0,-1"));
    }

    void scaleUserInfo_data()
    {
        QTest::addColumn<int>("sex");
        QTest::addColumn<int>("athleteLevel");
        QTest::addColumn<int>("personCode");
        // An athlete's code is the plain code plus 2: woman 2 becomes 4, man 1 becomes 3. An
        // unknown sex gets the plain man's code 1 even with a level above 0, so the level raises
        // the code only when the sex is known.
        QTest::newRow("woman") << 2 << 0 << 2;
        QTest::newRow("woman athlete") << 2 << 1 << 4;
        QTest::newRow("man") << 1 << 0 << 1;
        QTest::newRow("worked example: man at level 2") << 1 << 2 << 3;
        QTest::newRow("unknown sex counts as a man") << 0 << 2 << 1;
    }
    void scaleUserInfo()
    {
        QFETCH(int, sex);
        QFETCH(int, athleteLevel);
        QFETCH(int, personCode);
        VDProductUserInfo info;
        info.setUserNumber(3);
        info.setSex(sex);
        info.setAthleteLevel(athleteLevel);
        info.setAge(30);
        info.setHeight(1.75f);
        info.setUnit(2);
        info.setGoalWeight(65.5f);
        const QByteArray command = info.userInfoCommandData();
        QCOMPARE(command.size(), 13);
        // The code is printed without a leading zero, so it is padded to two digits to line up
        // with the packet's hex.
        QCOMPARE(command.left(5).toHex(), QByteArray("51df03") + QByteArray::number(personCode, 16).rightJustified(2, '0')
                                              + QByteArray("1e"));
        QCOMPARE(command.mid(5, 2).toHex(), QByteArray("afe0")); // worked example: 1.75 m
        QCOMPARE(VDBleDataParsingTools::translateToSFloat(quint16(quint8(command[5]) | quint8(command[6]) << 8)), 1.75);
        // The level is also sent as it is, separately from the person code, so it reaches the
        // packet even in the row where it does not change that code.
        QCOMPARE(quint8(command[7]), quint8(athleteLevel));
        QCOMPARE(quint8(command[8]), quint8(2));
        QCOMPARE(VDBleDataParsingTools::translateFLOAT(le32(command, 9)), 65.5);
    }

    void scaleUserInfoWithoutGoalOrUnit()
    {
        VDProductUserInfo info;
        info.setUnit(5);
        // Unit 5 is not taken over and goes out as 0. Height 0 is still encoded with exponent -2,
        // hence 00 e0 instead of two zero bytes, while a missing goal weight is four zero bytes.
        QCOMPARE(info.userInfoCommandData().toHex(), QByteArray("51df000100" "00e0" "00" "00" "00000000"));
    }

    void vibrationAndSound_data()
    {
        QTest::addColumn<bool>("vibration");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("neither") << false << false << hex("540002000000000000000000");
        QTest::newRow("vibration only") << true << false << hex("540102030402010000000000");
        // The sound bytes directly follow the user number when vibration is off; no gap is kept
        // for the vibration block. The rest is filled with zeros, so the packet has 12 bytes in
        // every row.
        QTest::newRow("worked example: sound only") << false << true << hex("540202050607030000000000");
        QTest::newRow("both") << true << true << hex("540302030402010506070300");
    }
    void vibrationAndSound()
    {
        QFETCH(bool, vibration);
        QFETCH(bool, sound);
        QFETCH(QByteArray, command);
        VDVibrationVoice voice;
        voice.setProductUserNumber(2);
        voice.setVibrationIntensity(3);
        voice.setVibrationTimes(4);
        // Times go out as whole seconds with the fraction cut off, not rounded: 2.9 becomes 2, 1.5
        // becomes 1, 3.99 becomes 3 and 0.5 becomes 0.
        voice.setContinuousVibrationTime(2.9f);
        voice.setPauseVibrationTime(1.5f);
        voice.setSoundSelect(5);
        voice.setSoundTimes(6);
        voice.setVolumeSetting(7);
        voice.setContinuousSoundTime(3.99f);
        voice.setPauseSoundTime(0.5f);
        voice.setIsEnableVibration(vibration);
        voice.setIsEnableSound(sound);
        QCOMPARE(voice.getCommandDataBytes().toHex(), command.toHex());
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here, after the full
// declaration, for the meta-object code to compile and link.
KORVANE_TEST_GUILESS_MAIN(TestVDBleCommandProfiles)
#include "tst_vdblecommandprofiles.moc"
