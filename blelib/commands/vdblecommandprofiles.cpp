#include "vdblecommandprofiles.h"

#include "blelib/codec/vdformatconverter.h"
#include "blelib/codec/hexdigit.h"
#include "commandbytes.h"

namespace {

// One byte per pair of hex digits; empty when the id is empty or holds a non-hex pair.
QByteArray broadcastIdBytes(const QString &broadcastId, bool withCode)
{
    const qsizetype pairs = broadcastId.size() / 2;
    if (pairs == 0)
        return {};
    QByteArray command;
    command.reserve(pairs + 1);
    if (withCode)
        command.append(char(VDBleCommandProfiles::BroadcastIdCode));
    if (!HexDigit::appendBytes(broadcastId, command))
        return {};
    return command;
}

} // namespace

QByteArray VDBleCommandProfiles::getUtcCommand()
{
    QByteArray command(1, char(UtcCode));
    CommandBytes::appendLittleEndian(command, quint32(VDFormatConverter::currentUTC()), 4);
    return command;
}

QByteArray VDBleCommandProfiles::getDisconnectCommand()
{
    return QByteArray(1, char(DisconnectCode));
}

QByteArray VDBleCommandProfiles::getBroadcastIdCommand(const QString &broadcastId)
{
    return broadcastIdBytes(broadcastId, true);
}

QByteArray VDBleCommandProfiles::getBroadcastIdCommand(const QString &broadcastId, const QVariant &)
{
    return broadcastIdBytes(broadcastId, false);
}

QByteArray VDBleCommandProfiles::getXorResultsCommand(const QString &password, quint32 randomNumber)
{
    // Whatever the text, the answer goes out: a wrong one is the device's to refuse, and
    // it then hangs up, which ends the task like any other refusal.
    const quint32 value = quint32(VDFormatConverter::hexStringUnsignedInteger(password));
    QByteArray command(1, char(XorResultsCode));
    CommandBytes::appendLittleEndian(command, value ^ randomNumber, 4);
    return command;
}

QByteArray VDBleCommandProfiles::getBindingUserNameCommand(quint64 userNumber, const QString &name)
{
    constexpr qsizetype nameField = 16;
    if (userNumber == 0 || name.isEmpty())
        return {};
    QByteArray utf8 = name.toUtf8();
    if (utf8.size() > nameField) {
        // Cut before the character that would be split: step back over continuation bytes.
        qsizetype cut = nameField;
        while (cut > 0 && (quint8(utf8.at(cut)) & 0xC0) == 0x80)
            --cut;
        utf8.truncate(cut);
    }
    QByteArray command;
    command.reserve(2 + nameField);
    command.append(char(BindingUserNameCode));
    command.append(char(userNumber));
    command.append(utf8);
    command.append(nameField - utf8.size(), ' ');
    return command;
}
