#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

/// Builds the commands of the device conversation, written to the command
/// characteristic 0x8A81. Each starts with its command code; numbers are
/// little-endian. An empty result means the command was refused (bad input).
class VDBleCommandProfiles
{
public:
    VDBleCommandProfiles() = delete;

    enum Code : quint8 {
        UtcCode = 0x02,
        BindingUserNameCode = 0x03,
        XorResultsCode = 0x20,
        BroadcastIdCode = 0x21,
        DisconnectCode = 0x22,
    };

    /// 02 and the device clock of now (4 bytes).
    static QByteArray getUtcCommand();
    /// 22.
    static QByteArray getDisconnectCommand();
    /// 21 and one byte per pair of hex digits of @p broadcastId (a last single character
    /// is dropped); refused when the id is empty or a pair is not hex.
    static QByteArray getBroadcastIdCommand(const QString &broadcastId);
    /// The id's bytes as above without the command byte; @p command is not used.
    static QByteArray getBroadcastIdCommand(const QString &broadcastId, const QVariant &command);
    /// 20 and (password XOR randomNumber) as 4 bytes: the answer to the device's random
    /// number. @p password is the little-endian hex text the device sent at pairing, read
    /// as hexStringUnsignedInteger() reads it (a shorter text is 0; reading stops at a
    /// character that is not a hex digit). Never log the result: the password follows from it.
    static QByteArray getXorResultsCommand(const QString &password, quint32 randomNumber);
    /// 03, the user number and the name in UTF-8 in a 16-byte field padded with spaces
    /// (18 bytes); a longer name is cut at a character boundary. Refused for user number
    /// 0 or an empty name.
    static QByteArray getBindingUserNameCommand(quint64 userNumber, const QString &name);
};
