#include "replyfields.h"

void readFields(const ReplyValue &object, std::initializer_list<ReplyField> fields, ReplyNulls nulls)
{
    const ReplyField *const first = fields.begin();
    const ReplyField *const last = fields.end();
    // The search for a key starts after the one matched last and wraps around: records
    // that give their members in the table's order, some left out, find each key at once.
    const ReplyField *expected = first;
    for (const ReplyValue::Member &member : object.members()) {
        const ReplyField *field = nullptr;
        for (const ReplyField *f = expected; f != last && !field; ++f) {
            if (member.hasKey(f->m_key))
                field = f;
        }
        for (const ReplyField *f = first; f != expected && !field; ++f) {
            if (member.hasKey(f->m_key))
                field = f;
        }
        if (!field || (nulls == ReplyNulls::Skip && member.value().isNull()))
            continue;
        field->m_assign(field->m_destination, field->m_reading, member.value());
        expected = field + 1;
    }
}
