/*
 * Turns message list replies into system, comment and like records. messageRecords() walks the
 * reply's list and lets each new record fill itself through the shared fill(), which is driven by
 * one key table per record type. All table fields are kept as text, and msgInt() reads the numeric
 * ones when a row needs them. To take in another reply value, add a member to the model and a row
 * to its table, and raise the table's size.
 */
#include "messagemodels.h"

#include "shell/client/nullreplace.h"
#include "shell/client/replyvalue.h"

#include <QJsonValue>

#include <array>
#include <bitset>

using namespace Qt::Literals::StringLiterals;

namespace {

// One field of a record: its own name, which takes a value under that key as received,
// and the reply key of the record's table, whose text form wins over the own name.
template<typename Model>
struct Field {
    QLatin1StringView name;
    QLatin1StringView replyKey;
    // A member pointer, so that a single fill() can write to whichever field the table row names.
    QString Model::*member;
};

// A value as a record keeps it: a text as itself, a number in decimal, a null or any
// other shape no value.
QString fieldText(const ReplyValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isNumber() || value.isBool())
        return textValueOf(value);
    // A null text and not merely an empty one; the comment row's height calculation tells the two
    // apart.
    return {};
}

// One pass over the entry's members: a table key always wins, whatever the order.
template<typename Model, std::size_t N>
void fill(Model &model, const ReplyValue &dic, const std::array<Field<Model>, N> &table)
{
    // One bit for each table row, set once its reply key was seen. With "id" 5 and "messageID" 7
    // the record keeps "5": an earlier "messageID" is overwritten, a later one is skipped. A null
    // under the reply key also wins and clears the field.
    std::bitset<N> byTable;
    for (const ReplyValue::Member &member : dic.members()) {
        for (std::size_t i = 0; i < N; ++i) {
            const Field<Model> &field = table[i];
            if (member.hasKey(field.replyKey)) {
                model.*field.member = fieldText(member.value());
                byTable.set(i);
            } else if (!byTable.test(i) && member.hasKey(field.name)) {
                model.*field.member = fieldText(member.value());
            }
        }
    }
}

// The size must equal the number of rows, since a missing row would leave an entry with a null
// member pointer. The unread state has no row, so fill() does not touch it.
const std::array<Field<MsgSystemModel>, 7> kSystemTable{{
    {"message"_L1, "content"_L1, &MsgSystemModel::message},
    {"messageID"_L1, "id"_L1, &MsgSystemModel::messageID},
    {"time"_L1, "time"_L1, &MsgSystemModel::time},
    {"link"_L1, "link"_L1, &MsgSystemModel::link},
    {"href"_L1, "href"_L1, &MsgSystemModel::href},
    {"icon"_L1, "icon"_L1, &MsgSystemModel::icon},
    {"role"_L1, "role"_L1, &MsgSystemModel::role},
}};

const std::array<Field<MsgCommentModel>, 11> kCommentTable{{
    {"headerUrl"_L1, "icon"_L1, &MsgCommentModel::headerUrl},
    {"name"_L1, "name"_L1, &MsgCommentModel::name},
    {"department"_L1, "group_name"_L1, &MsgCommentModel::department},
    {"comment"_L1, "content"_L1, &MsgCommentModel::comment},
    {"time"_L1, "time"_L1, &MsgCommentModel::time},
    {"title"_L1, "f_info"_L1, &MsgCommentModel::title},
    {"photoUrl"_L1, "f_img"_L1, &MsgCommentModel::photoUrl},
    {"commentID"_L1, "id"_L1, &MsgCommentModel::commentID},
    {"titleType"_L1, "f_type"_L1, &MsgCommentModel::titleType},
    {"titleID"_L1, "f_id"_L1, &MsgCommentModel::titleID},
    {"replyUID"_L1, "reply_uid"_L1, &MsgCommentModel::replyUID},
}};

// Has no comment text, as the like row shows a fixed sentence; the event type, which picks the
// row's icon, is found only here.
const std::array<Field<MsgGoodAtModel>, 11> kGoodAtTable{{
    {"headerUrl"_L1, "icon"_L1, &MsgGoodAtModel::headerUrl},
    {"name"_L1, "name"_L1, &MsgGoodAtModel::name},
    {"department"_L1, "group_name"_L1, &MsgGoodAtModel::department},
    {"time"_L1, "time"_L1, &MsgGoodAtModel::time},
    {"title"_L1, "f_info"_L1, &MsgGoodAtModel::title},
    {"photoUrl"_L1, "f_img"_L1, &MsgGoodAtModel::photoUrl},
    {"commentID"_L1, "id"_L1, &MsgGoodAtModel::commentID},
    {"titleType"_L1, "f_type"_L1, &MsgGoodAtModel::titleType},
    {"titleID"_L1, "f_id"_L1, &MsgGoodAtModel::titleID},
    {"replyUID"_L1, "reply_uid"_L1, &MsgGoodAtModel::replyUID},
    {"eventType"_L1, "p_type"_L1, &MsgGoodAtModel::eventType},
}};

} // namespace

void MsgSystemModel::setValuesForKeysWithDictionary(const ReplyValue &dic)
{
    fill(*this, dic, kSystemTable);
}

void MsgCommentModel::setValuesForKeysWithDictionary(const ReplyValue &dic)
{
    fill(*this, dic, kCommentTable);
}

void MsgGoodAtModel::setValuesForKeysWithDictionary(const ReplyValue &dic)
{
    fill(*this, dic, kGoodAtTable);
}

int msgInt(const QString &text)
{
    // The empty text is settled here; any other is wrapped as a JSON string because intValueOf()
    // works on JSON values.
    return text.isEmpty() ? 0 : intValueOf(QJsonValue(text));
}

template<typename Model>
QList<std::shared_ptr<Model>> messageRecords(const ReplyValue &reply)
{
    QList<std::shared_ptr<Model>> records;
    const ReplyValue list = reply.value("info"_L1).value("list"_L1);
    // Also catches a reply without "info" or "list"; the caller gets an empty list and cannot tell
    // it from a page without messages.
    if (!list.isArray())
        return records;
    records.reserve(list.size());
    for (const ReplyValue &entry : list) {
        // Entries of another shape are left out, so the result can be shorter than the reply's
        // list and positions need not match.
        if (!entry.isObject())
            continue;
        auto record = std::make_shared<Model>();
        record->setValuesForKeysWithDictionary(entry);
        records.append(std::move(record));
    }
    return records;
}

// The template's body is visible only in this source, so each record type used elsewhere needs its
// instantiation here; a new type without one fails to link.
template QList<MsgSystemRef> messageRecords<MsgSystemModel>(const ReplyValue &);
template QList<MsgCommentRef> messageRecords<MsgCommentModel>(const ReplyValue &);
template QList<MsgGoodAtRef> messageRecords<MsgGoodAtModel>(const ReplyValue &);
