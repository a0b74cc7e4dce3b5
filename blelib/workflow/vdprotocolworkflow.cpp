/*
 * Translates a directive number into a lower-case name by using the number as an index into a list
 * of names. The list therefore has to follow the numeric values of the directives exactly: an
 * entry inserted or removed in the middle shifts every later name.
 */
#include "vdprotocolworkflow.h"

QStringList VDProtocolWorkflow::protocolWorkflowArray()
{
    // Index 0 must stay the unknown entry because enumToString() falls back to the first name.
    // There are 39 entries, so the last valid index is 38.
    return {
        QStringLiteral("OPERATING_UNKNOWN"),
        QStringLiteral("OPERATING_FREE"),
        QStringLiteral("OPERATING_CONNECT_DEVICE"),
        QStringLiteral("OPERATING_READ_DEVICE_INFO"),
        QStringLiteral("OPERATING_RECEIVE_PASSWORD"),
        QStringLiteral("OPERATING_SET_NOTIFY_FOR_CHARACTERISTICS"),
        QStringLiteral("OPERATING_SET_NOTIFY_FOR_DESCRIPTOR"),
        QStringLiteral("OPERATING_WRITE_BROADCAST_ID"),
        QStringLiteral("OPERATING_RECEIVE_RANDOM_NUMBER"),
        QStringLiteral("OPERATING_WRITE_XOR_RESULTS"),
        QStringLiteral("OPERATING_WRITE_BIND_USER_NUMBER"),
        QStringLiteral("OPERATING_WRITE_UNBIND_USER_NUMBER"),
        QStringLiteral("OPERATING_WRITE_USER_INFO"),
        QStringLiteral("OPERATING_WRITE_ALARM_CLOCK"),
        QStringLiteral("OPERATING_WRITE_UTC_TIME"),
        QStringLiteral("OPERATING_WRITE_DISCONNECT"),
        QStringLiteral("OPERATING_PAIRED_RESULTS_PROCESS"),
        QStringLiteral("OPERATING_UPLOADED_RESULTS_PROCESS"),
        QStringLiteral("OPERATING_SET_INDICATE_FOR_CHARACTERISTICS"),
        QStringLiteral("OPERATING_WRITE_AUTH_RESPONSE"),
        QStringLiteral("OPERATING_WRITE_INIT_RESPONSE"),
        QStringLiteral("OPERATING_WAITING_TO_RECEIVE_DATA"),
        QStringLiteral("OPERATING_WRITE_C7_COMMAND_TO_DEVICE"),
        QStringLiteral("OPERATING_WRITE_C4_COMMAND_TO_DEVICE"),
        QStringLiteral("OPERATING_WRITE_C9_COMMAND_TO_DEVICE"),
        QStringLiteral("OPERATING_WRITE_CA_COMMAND_TO_DEVICE"),
        QStringLiteral("OPERATING_WRITE_CB_COMMAND_TO_DEVICE"),
        QStringLiteral("OPERATING_WRITE_CE_COMMAND_TO_DEVICE"),
        QStringLiteral("OPERATING_WRITE_CC_COMMAND_TO_DEVICE"),
        QStringLiteral("OPERATING_WRITE_C3_COMMAND_TO_DEVICE"),
        QStringLiteral("OPERATING_WRITE_VIBRATION_VOICE"),
        QStringLiteral("OPERATING_WRITE_CURRENT_STATE_FOR_PEDOMETER_A2"),
        QStringLiteral("OPERATING_SET_NOTIFY_FOR_KITCHEN_SCALE"),
        QStringLiteral("OPERATING_WRITE_START_MEASURE_COMMAND_TO_DEVICE"),
        QStringLiteral("OPERATING_WRITE_USER_MESSAGE_TO_PEDOMETER"),
        QStringLiteral("OPERATING_WRITE_CURRENT_STATE_TO_PEDOMETER"),
        QStringLiteral("OPERATING_WRITE_TARGET_STATE_TO_PEDOMETER"),
        QStringLiteral("OPERATING_WRITE_UNIT_CONVERSION_TO_PEDOMETER"),
        QStringLiteral("OPERATING_WRITE_BROADCAST_ID_ON_SYNC"),
    };
}

QString VDProtocolWorkflow::enumToString(int directive)
{
    // Built on the first call and reused afterwards, since protocolWorkflowArray() creates a new
    // list each time.
    static const QStringList names = protocolWorkflowArray();
    // QList::at() requires a valid index, so the range is checked first. Both -1 and 39 give
    // "operating_unknown".
    if (directive < 0 || directive >= names.size())
        return names.first().toLower();
    // Directive 2, for example, gives "operating_connect_device".
    return names.at(directive).toLower();
}
