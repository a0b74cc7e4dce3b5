#include "zrtfeed.h"

#include "platform/backgroundwork.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyfields.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;

qint64 integerValueOfText(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            break;
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return negative ? -value : value;
}

FeedRef ZRTFeed::initWithDict(const ReplyValue &dict)
{
    auto feed = std::make_shared<ZRTFeed>();
    static const ReplyTable<ZRTFeed> table{{"fid"_L1, &ZRTFeed::feedId},
                                           {"name"_L1, &ZRTFeed::userName},
                                           {"icon"_L1, &ZRTFeed::userIcon},
                                           {"content"_L1, &ZRTFeed::content},
                                           {"time"_L1, &ZRTFeed::time},
                                           {"group_name"_L1, &ZRTFeed::groupName},
                                           {"comment_count"_L1, &ZRTFeed::commentCount},
                                           {"praise_count"_L1, &ZRTFeed::goodAtCount},
                                           {"me"_L1, &ZRTFeed::me},
                                           {"uid"_L1, &ZRTFeed::userId},
                                           {"f_img"_L1, &ZRTFeed::photoUrl}};
    table.read(dict, *feed);
    return feed;
}

std::optional<FeedList> ZRTFeed::feedArrayWithDic(const ReplyValue &reply)
{
    const ReplyValue info = reply.value("info"_L1);
    if (!reply.isObject() || !info.isObject())
        return std::nullopt;
    const ReplyValue list = info.value("list"_L1);
    if (!list.isArray())
        return std::nullopt;
    BackgroundWork::probeHere(kRowsBuiltLabel);
    FeedList feeds;
    feeds.reserve(list.size());
    for (const ReplyValue &element : list)
        feeds.append(initWithDict(element));
    return feeds;
}

qint64 ZRTFeed::timeSeconds() const
{
    return integerValueOfText(time);
}

bool ZRTFeed::isLiked() const
{
    return integerValueOfText(me) == 1;
}

CommentRef ZRTComment::initWithDict(const ReplyValue &dict)
{
    auto comment = std::make_shared<ZRTComment>();
    static const ReplyTable<ZRTComment> table{{"user_id"_L1, &ZRTComment::userId},
                                              {"name"_L1, &ZRTComment::userName},
                                              {"time"_L1, &ZRTComment::time},
                                              {"icon"_L1, &ZRTComment::userIcon},
                                              {"group_name"_L1, &ZRTComment::groupName},
                                              {"content"_L1, &ZRTComment::content},
                                              {"at_user_id"_L1, &ZRTComment::atUserID},
                                              {"at_user"_L1, &ZRTComment::atUserName},
                                              {"me"_L1, &ZRTComment::me}};
    table.read(dict, *comment);
    return comment;
}

QList<CommentRef> ZRTComment::commentArrayWithDic(const ReplyValue &reply)
{
    BackgroundWork::probeHere(kRowsBuiltLabel);
    QList<CommentRef> comments;
    const ReplyValue list = objectForKeyNotNull(objectForKeyNotNull(reply, "info"_L1), "list"_L1);
    comments.reserve(list.isArray() ? list.size() : 0);
    for (const ReplyValue &element : list)
        comments.append(initWithDict(element));
    return comments;
}

qint64 ZRTComment::timeSeconds() const
{
    return integerValueOfText(time);
}

bool ZRTComment::isReply() const
{
    return !atUserID.isEmpty() && integerValueOfText(atUserID) != 0;
}
