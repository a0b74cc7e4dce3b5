/*
 * Turns a device's protocol type and a working mode into an ordered list of directives.
 * protocolProcesses() chooses by mode, the pairing or uploading method chooses by protocol, and
 * the method for that protocol joins a fixed opening, the settings for the device type where it
 * supports them, and a fixed ending. The position in the queue is the order of the conversation,
 * so moving a directive changes the exchange with the device. Command bytes are produced while the
 * queue is built, so a queue kept for later still carries the earlier clock time.
 */
#include "vdprotocolclassifier.h"

#include "blelib/codec/vdformatconverter.h"
#include "blelib/commands/vdblecommandprofiles.h"
#include "blelib/log/bledebuglogger.h"
#include "vdprotocolworkflow.h"

#include <initializer_list>

namespace {

void debugMessage(const QString &message, int level)
{
    BleDebugLogger::object(nullptr, message, level);
}

QString describe(const QVariantMap &properties)
{
    return VDFormatConverter::descriptionOf(properties);
}

// Makes a new message on each call. Queues hold shared pointers, so putting one message in two
// places would let a change to its bytes show up in both.
VDProtocolMessagePtr message(int directive, const QByteArray &data = QByteArray())
{
    auto m = std::make_shared<VDProtocolMessage>();
    m->operatingDirective = directive;
    m->commandData = data;
    return m;
}

/// Appends plain directives; the clock and disconnect commands get their bytes now.
void append(VDProtocolQueue &queue, std::initializer_list<int> directives)
{
    // Keeps the order of the list. A directive other than the clock and disconnect ones,
    // OPERATING_CONNECT_DEVICE for example, is queued with an empty byte array.
    for (int directive : directives) {
        QByteArray data;
        if (directive == OPERATING_WRITE_UTC_TIME)
            data = VDBleCommandProfiles::getUtcCommand();
        else if (directive == OPERATING_WRITE_DISCONNECT)
            data = VDBleCommandProfiles::getDisconnectCommand();
        QueueAdditions::enqueue(queue, message(directive, data));
    }
}

// The test counts all settings, not just those for this device type. With no settings at all, a
// type 2 device gets nothing; with only an alarm clock present the count is 1, so
// insertDeviceUserInfo() runs and queues the type 2 user info directive without bytes.
void insertWhenGiven(int deviceType, VDProtocolQueue &queue, const VDDeviceUserInfoSetting &settings)
{
    if (settings.count() > 0)
        VDProtocolClassifier::insertDeviceUserInfo(deviceType, queue, settings);
}

} // namespace

std::optional<VDProtocolQueue> VDProtocolClassifier::protocolProcesses(const VDDeviceInfoPtr &device, int workingMode,
                                                                       const VDDeviceUserInfoSetting &settings)
{
    // Comes first because both branches below read the protocol type through the pointer. The
    // empty optional means that no conversation is defined, which differs from a queue with no
    // entries.
    if (!device)
        return std::nullopt;
    if (workingMode == Pairing)
        return pairingProtocolProcesses(device, settings);
    if (workingMode == Syncing)
        return uploadingProtocolProcesses(device, settings);
    // The mode arrives as a plain int, so a value such as 2 is possible and ends here.
    return std::nullopt;
}

std::optional<VDProtocolQueue> VDProtocolClassifier::pairingProtocolProcesses(const VDDeviceInfoPtr &device,
                                                                              const VDDeviceUserInfoSetting &settings)
{
    // The comparison is exact and case-sensitive, so "a3" would get no queue.
    const QString protocol = device->protocolType();
    if (protocol == QLatin1String("A2"))
        return pairingProtocolProcessesForA2(device->deviceType(), settings);
    // Both protocols pair with the same sequence and differ only when syncing.
    if (protocol == QLatin1String("A3") || protocol == QLatin1String("A3_1"))
        return pairingProtocolProcessesForA3(device->deviceType(), settings);
    return std::nullopt;
}

std::optional<VDProtocolQueue> VDProtocolClassifier::uploadingProtocolProcesses(const VDDeviceInfoPtr &device,
                                                                                const VDDeviceUserInfoSetting &settings)
{
    const QString protocol = device->protocolType();
    const int type = device->deviceType();
    if (protocol == QLatin1String("A2"))
        return uploadingProtocolProcessesForA2(type, settings);
    if (protocol == QLatin1String("A3"))
        return uploadingProtocolProcessesForA3(type, settings);
    if (protocol == QLatin1String("A3_1"))
        return uploadingProtocolProcessesForA3_1(type, settings);
    // From here on the settings are not passed along, so these three protocols never send a
    // settings command, even when the caller supplies one.
    if (protocol == QLatin1String("GENERIC_FAT"))
        return uploadingProtocolProcessesForGenericFat(type);
    if (protocol == QLatin1String("KITCHEN_SCALE"))
        return uploadingProtocolProcessesForKitchenScale(type);
    if (protocol == QLatin1String("COMMAND_START"))
        return uploadingProtocolProcessesForCommandStart(type);
    return std::nullopt;
}

VDProtocolQueue VDProtocolClassifier::pairingProtocolProcessesForA2(int deviceType,
                                                                    const VDDeviceUserInfoSetting &settings)
{
    VDProtocolQueue queue;
    // Notifications are enabled ahead of the two receive steps, and the XOR results step follows
    // the random number step. The clock is written before any settings, the reverse of the A3
    // order.
    append(queue, {OPERATING_CONNECT_DEVICE, OPERATING_READ_DEVICE_INFO, OPERATING_SET_NOTIFY_FOR_CHARACTERISTICS,
                   OPERATING_RECEIVE_PASSWORD, OPERATING_WRITE_BROADCAST_ID, OPERATING_RECEIVE_RANDOM_NUMBER,
                   OPERATING_WRITE_XOR_RESULTS, OPERATING_WRITE_UTC_TIME});
    // For a type 2 device without settings this adds nothing, and the queue has 8 + 2 = 10
    // entries.
    insertWhenGiven(deviceType, queue, settings);
    append(queue, {OPERATING_WRITE_DISCONNECT, OPERATING_PAIRED_RESULTS_PROCESS});
    return queue;
}

VDProtocolQueue VDProtocolClassifier::pairingProtocolProcessesForA3(int deviceType,
                                                                    const VDDeviceUserInfoSetting &settings)
{
    VDProtocolQueue queue;
    append(queue, {OPERATING_CONNECT_DEVICE, OPERATING_READ_DEVICE_INFO, OPERATING_SET_NOTIFY_FOR_CHARACTERISTICS,
                   OPERATING_RECEIVE_PASSWORD, OPERATING_WRITE_BROADCAST_ID, OPERATING_RECEIVE_RANDOM_NUMBER,
                   OPERATING_WRITE_XOR_RESULTS, OPERATING_WRITE_BIND_USER_NUMBER});
    // Called directly, without the count test, so that a type 2 device always gets a user info
    // directive while pairing. With no settings its queue has 8 + 1 + 3 = 12 entries, the extra
    // one having empty bytes.
    insertDeviceUserInfo(deviceType, queue, settings);
    append(queue, {OPERATING_WRITE_UTC_TIME, OPERATING_WRITE_DISCONNECT, OPERATING_PAIRED_RESULTS_PROCESS});
    return queue;
}

VDProtocolQueue VDProtocolClassifier::uploadingProtocolProcessesForA2(int deviceType,
                                                                      const VDDeviceUserInfoSetting &settings)
{
    VDProtocolQueue queue;
    // Syncing leaves out the device info, password and broadcast ID steps that pairing goes
    // through.
    append(queue, {OPERATING_CONNECT_DEVICE, OPERATING_SET_NOTIFY_FOR_CHARACTERISTICS, OPERATING_RECEIVE_RANDOM_NUMBER,
                   OPERATING_WRITE_XOR_RESULTS, OPERATING_WRITE_UTC_TIME});
    insertWhenGiven(deviceType, queue, settings);
    append(queue, {OPERATING_WRITE_DISCONNECT, OPERATING_UPLOADED_RESULTS_PROCESS});
    return queue;
}

VDProtocolQueue VDProtocolClassifier::uploadingProtocolProcessesForA3(int deviceType,
                                                                      const VDDeviceUserInfoSetting &settings)
{
    VDProtocolQueue queue;
    // The clock is missing from this opening because A3 writes it after the settings, just before
    // the disconnect.
    append(queue, {OPERATING_CONNECT_DEVICE, OPERATING_SET_NOTIFY_FOR_CHARACTERISTICS, OPERATING_RECEIVE_RANDOM_NUMBER,
                   OPERATING_WRITE_XOR_RESULTS});
    insertWhenGiven(deviceType, queue, settings);
    append(queue, {OPERATING_WRITE_UTC_TIME, OPERATING_WRITE_DISCONNECT, OPERATING_UPLOADED_RESULTS_PROCESS});
    return queue;
}

VDProtocolQueue VDProtocolClassifier::uploadingProtocolProcessesForA3_1(int deviceType,
                                                                        const VDDeviceUserInfoSetting &settings)
{
    VDProtocolQueue queue;
    // Unlike A2 and A3, this protocol writes the broadcast ID during a sync too, after the XOR
    // results and before the clock.
    append(queue, {OPERATING_CONNECT_DEVICE, OPERATING_SET_NOTIFY_FOR_CHARACTERISTICS, OPERATING_RECEIVE_RANDOM_NUMBER,
                   OPERATING_WRITE_XOR_RESULTS, OPERATING_WRITE_BROADCAST_ID, OPERATING_WRITE_UTC_TIME});
    insertWhenGiven(deviceType, queue, settings);
    append(queue, {OPERATING_WRITE_DISCONNECT, OPERATING_UPLOADED_RESULTS_PROCESS});
    return queue;
}

// The device type is ignored: every device with this protocol gets the same five steps.
VDProtocolQueue VDProtocolClassifier::uploadingProtocolProcessesForGenericFat(int)
{
    VDProtocolQueue queue;
    // The clock goes before the notifications, and the device ends the link itself.
    append(queue, {OPERATING_CONNECT_DEVICE, OPERATING_READ_DEVICE_INFO, OPERATING_WRITE_UTC_TIME,
                   OPERATING_SET_NOTIFY_FOR_CHARACTERISTICS, OPERATING_UPLOADED_RESULTS_PROCESS});
    return queue;
}

VDProtocolQueue VDProtocolClassifier::uploadingProtocolProcessesForKitchenScale(int)
{
    VDProtocolQueue queue;
    // The shortest sequence: it sets no clock and queues no disconnect command.
    append(queue, {OPERATING_CONNECT_DEVICE, OPERATING_READ_DEVICE_INFO, OPERATING_SET_NOTIFY_FOR_CHARACTERISTICS,
                   OPERATING_UPLOADED_RESULTS_PROCESS});
    return queue;
}

VDProtocolQueue VDProtocolClassifier::uploadingProtocolProcessesForCommandStart(int)
{
    VDProtocolQueue queue;
    // The start command precedes the clock, and append() gives it no bytes. No disconnect is
    // queued here either.
    append(queue, {OPERATING_CONNECT_DEVICE, OPERATING_SET_NOTIFY_FOR_CHARACTERISTICS,
                   OPERATING_WRITE_START_MEASURE_COMMAND_TO_DEVICE, OPERATING_WRITE_UTC_TIME,
                   OPERATING_UPLOADED_RESULTS_PROCESS});
    return queue;
}

VDProtocolQueue VDProtocolClassifier::uploadingProtocolProcessesForA4(int)
{
    VDProtocolQueue queue;
    append(queue, {OPERATING_CONNECT_DEVICE, OPERATING_READ_DEVICE_INFO, OPERATING_SET_NOTIFY_FOR_CHARACTERISTICS,
                   OPERATING_WRITE_AUTH_RESPONSE, OPERATING_WRITE_INIT_RESPONSE, OPERATING_WAITING_TO_RECEIVE_DATA});
    return queue;
}

void VDProtocolClassifier::insertDeviceUserInfo(int deviceType, VDProtocolQueue &queue,
                                                const VDDeviceUserInfoSetting &settings)
{
    // The device type decides which records are looked at; a vibration voice record given for a
    // type 4 device is ignored.
    switch (deviceType) {
    case 1:
        if (settings.vibrationVoice) {
            QueueAdditions::enqueue(queue, message(OPERATING_WRITE_VIBRATION_VOICE,
                                                   settings.vibrationVoice->getCommandDataBytes()));
            debugMessage(QStringLiteral("set custom vibration voice info-%1")
                             .arg(describe(settings.vibrationVoice->propertyDictionary())),
                         3);
        }
        return;
    case 4:
        if (settings.pedometerUserInfo) {
            // May add from zero to four messages, depending on the flags in the record, and they
            // come before the alarm clock.
            initPedometerUserInfoSetting(*settings.pedometerUserInfo, queue);
            debugMessage(QStringLiteral("set custom pedometer user info-%1")
                             .arg(describe(settings.pedometerUserInfo->propertyDictionary())),
                         3);
        }
        // Independent of the user info above, so either record can be sent without the other.
        if (settings.alarmClock) {
            QueueAdditions::enqueue(queue, message(OPERATING_WRITE_ALARM_CLOCK, settings.alarmClock->getData()));
            debugMessage(QStringLiteral("set custom pedometer alarm clock-%1")
                             .arg(describe(settings.alarmClock->propertyDictionary())),
                         3);
        }
        return;
    case 2:
        // Type 2 is the one case that adds a message even when its record is absent.
        if (settings.productUserInfo) {
            QueueAdditions::enqueue(queue, message(OPERATING_WRITE_USER_INFO,
                                                   settings.productUserInfo->userInfoCommandData()));
            debugMessage(QStringLiteral("set custom product user info-%1")
                             .arg(describe(settings.productUserInfo->propertyDictionary())),
                         3);
        } else {
            // The engine builds a default command for it while pairing.
            QueueAdditions::enqueue(queue, message(OPERATING_WRITE_USER_INFO));
            debugMessage(QStringLiteral("no custom product user info...."), 1);
        }
        return;
    // Other device types have no settings commands, and the queue stays as it was.
    default:
        return;
    }
}

void VDProtocolClassifier::initPedometerUserInfoSetting(const VDPedometerUserInfo &userInfo, VDProtocolQueue &queue)
{
    // The four flags are tested separately and the order is fixed. With only the current state and
    // unit conversion flags set, two messages are queued, the state first; with none set the queue
    // is unchanged.
    if (userInfo.isUserMessageSetting())
        QueueAdditions::enqueue(queue, message(OPERATING_WRITE_USER_MESSAGE_TO_PEDOMETER,
                                               userInfo.userMessageCommandData()));
    if (userInfo.isCurrentStateSetting())
        QueueAdditions::enqueue(queue, message(OPERATING_WRITE_CURRENT_STATE_TO_PEDOMETER,
                                               userInfo.currentStateCommandData()));
    // The week start flag is what releases the week target command, sent under the target state
    // directive.
    if (userInfo.isWeekStartSetting())
        QueueAdditions::enqueue(queue, message(OPERATING_WRITE_TARGET_STATE_TO_PEDOMETER,
                                               userInfo.weekTargetCommandData()));
    if (userInfo.isUnitConversionSetting())
        QueueAdditions::enqueue(queue, message(OPERATING_WRITE_UNIT_CONVERSION_TO_PEDOMETER,
                                               userInfo.unitConversionCommandData()));
}
