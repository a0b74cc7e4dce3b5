#include "pointsmodels.h"

#include "shell/client/nullreplace.h"

#include <QJsonValue>

using namespace Qt::Literals::StringLiterals;

QString recordText(const ReplyValue &value)
{
    if (value.isArray() || value.isObject())
        return QStringLiteral("");
    const QString text = textValueOf(value);
    return text.isNull() ? QStringLiteral("") : text;
}

int integerValueOf(const QString &text)
{
    return intValueOf(ReplyValue::fromJson(QJsonValue(text)));
}

void ScorePrizeModel::setValueWithDic(const ReplyValue &dic)
{
    // Every field is assigned, so a record filled again holds no value of the earlier fill.
    ReplyValue admin;
    ReplyValue num, apid, cost, mid, match;
    for (const ReplyValue::Member &member : dic.members()) {
        const ReplyValue &v = member.value();
        if (member.hasKey("num"_L1))
            num = v;
        else if (member.hasKey("apid"_L1))
            apid = v;
        else if (member.hasKey("score"_L1))
            cost = v;
        else if (member.hasKey("mid"_L1))
            mid = v;
        else if (member.hasKey("match_name"_L1))
            match = v;
        else if (member.hasKey("admin_prize"_L1))
            admin = v;
    }
    lastPrizeNum = recordText(num);
    prize_id = recordText(apid);
    score = recordText(cost);
    competion_id = recordText(mid);
    matchName = recordText(match);

    // "admin_prize" that is not an object (absent, null, a list) reads as an empty one.
    ReplyValue priceV, linkV, nameV, typeV, photoV, descV;
    for (const ReplyValue::Member &member : admin.members()) {
        const ReplyValue &v = member.value();
        if (member.hasKey("price"_L1))
            priceV = v;
        else if (member.hasKey("desc_link"_L1))
            linkV = v;
        else if (member.hasKey("name"_L1))
            nameV = v;
        else if (member.hasKey("type"_L1))
            typeV = v;
        else if (member.hasKey("photo"_L1))
            photoV = v;
        else if (member.hasKey("prizedesc"_L1))
            descV = v;
    }
    price = recordText(priceV);
    desc_link = recordText(linkV);
    name = recordText(nameV);
    type = recordText(typeV);
    photo = recordText(photoV);
    desc = recordText(descV);
}

void ScoreHistoryModel::setValuesForKeysWithDictionary(const ReplyValue &dic)
{
    for (const ReplyValue::Member &member : dic.members()) {
        const ReplyValue &v = member.value();
        if (member.hasKey("score"_L1))
            score = recordText(v);
        else if (member.hasKey("record_time"_L1))
            time = recordText(v);
        else if (member.hasKey("id"_L1))
            scoreID = recordText(v);
        else if (member.hasKey("desc"_L1))
            desc = recordText(v);
        else if (member.hasKey("award"_L1))
            award = recordText(v);
    }
}

void PrizeListModel::setValuesForKeysWithDictionary(const ReplyValue &dic)
{
    for (const ReplyValue::Member &member : dic.members()) {
        const ReplyValue &v = member.value();
        if (member.hasKey("name"_L1))
            name = recordText(v);
        else if (member.hasKey("date_at"_L1))
            time = recordText(v);
        else if (member.hasKey("icon"_L1))
            photoUrl = recordText(v);
        else if (member.hasKey("prizeName"_L1))
            prizeName = recordText(v);
        else if (member.hasKey("id"_L1))
            listID = recordText(v);
    }
}

QList<PrizeSection> prizeSectionsFromReply(const ReplyValue &reply)
{
    QList<PrizeSection> sections;
    for (const ReplyValue &competition : objectForKeyNotNull(reply, "info"_L1)) {
        const ReplyValue prizes = objectForKeyNotNull(competition, "prizes"_L1);
        if (!prizes.isArray())
            continue;
        PrizeSection section;
        for (const ReplyValue &dic : prizes) {
            if (!dic.isObject())
                continue;
            auto prize = std::make_shared<ScorePrizeModel>();
            prize->setValueWithDic(dic);
            section.prizes.append(std::move(prize));
        }
        if (section.prizes.isEmpty())
            continue;
        section.name = section.prizes.first()->matchName;
        sections.append(std::move(section));
    }
    return sections;
}

bool canDrawPrize(const ScorePrizeModel &prize, int points)
{
    return integerValueOf(prize.lastPrizeNum) >= 1 && points >= integerValueOf(prize.score);
}
