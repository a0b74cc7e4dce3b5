#pragma once

#include <QList>
#include <QString>

#include <memory>

class ReplyValue;

// The records of the message centre, one per entry of a "message1", "message2" or
// "message3" list. Every field is text, also where the service sends a number; a key
// the entry lacks, or a null, leaves the field without a value (a null QString, which
// reads 0 as an integer). unRead is never set from a reply: only the centre marks rows.

/// One system message.
class MsgSystemModel
{
public:
    /// Fills the record from one list entry; keys it does not know are ignored.
    void setValuesForKeysWithDictionary(const ReplyValue &dic);

    QString message;
    QString messageID;
    QString time;
    QString link;
    QString href;
    QString icon;
    QString role;
    bool unRead = false;
};

/// A comment another member wrote on one of the member's posts.
class MsgCommentModel
{
public:
    void setValuesForKeysWithDictionary(const ReplyValue &dic);

    QString headerUrl;
    QString name;
    QString department;
    QString comment;
    QString time;
    QString title;
    QString photoUrl;
    QString commentID;
    QString titleType;
    QString titleID;
    QString replyUID;
    bool unRead = false;
};

/// A like the member received, on a post or on the member's entry in today's ranking.
class MsgGoodAtModel
{
public:
    void setValuesForKeysWithDictionary(const ReplyValue &dic);

    QString headerUrl;
    QString name;
    QString department;
    QString time;
    QString title;
    QString photoUrl;
    QString commentID;
    QString titleType;
    QString titleID;
    QString replyUID;
    /// "0" a post, "1" today's group ranking, "2" today's organisation ranking.
    QString eventType;
    bool unRead = false;
};

using MsgSystemRef = std::shared_ptr<MsgSystemModel>;
using MsgCommentRef = std::shared_ptr<MsgCommentModel>;
using MsgGoodAtRef = std::shared_ptr<MsgGoodAtModel>;

/// A record's text read as an integer: its leading decimal integer, 0 when there is none.
int msgInt(const QString &text);

/// The records of a reply's "info" → "list", in order: a list of another shape gives
/// none and an entry that is not an object is skipped.
template<typename Model>
QList<std::shared_ptr<Model>> messageRecords(const ReplyValue &reply);
