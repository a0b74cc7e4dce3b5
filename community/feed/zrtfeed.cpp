#include "zrtfeed.h"

#include "shell/client/nullreplace.h"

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
    for (const ReplyValue::Member &member : dict.members()) {
        const ReplyValue &v = member.value();
        if (member.hasKey("fid"_L1))
            feed->feedId = intValueOf(v);
        else if (member.hasKey("name"_L1))
            feed->userName = textValueOf(v);
        else if (member.hasKey("icon"_L1))
            feed->userIcon = textValueOf(v);
        else if (member.hasKey("content"_L1))
            feed->content = textValueOf(v);
        else if (member.hasKey("time"_L1))
            feed->time = textValueOf(v);
        else if (member.hasKey("group_name"_L1))
            feed->groupName = textValueOf(v);
        else if (member.hasKey("comment_count"_L1))
            feed->commentCount = intValueOf(v);
        else if (member.hasKey("praise_count"_L1))
            feed->goodAtCount = textValueOf(v);
        else if (member.hasKey("me"_L1))
            feed->me = textValueOf(v);
        else if (member.hasKey("uid"_L1))
            feed->userId = intValueOf(v);
        else if (member.hasKey("f_img"_L1))
            feed->photoUrl = textValueOf(v);
    }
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
    for (const ReplyValue::Member &member : dict.members()) {
        const ReplyValue &v = member.value();
        if (member.hasKey("user_id"_L1))
            comment->userId = intValueOf(v);
        else if (member.hasKey("name"_L1))
            comment->userName = textValueOf(v);
        else if (member.hasKey("time"_L1))
            comment->time = textValueOf(v);
        else if (member.hasKey("icon"_L1))
            comment->userIcon = textValueOf(v);
        else if (member.hasKey("group_name"_L1))
            comment->groupName = textValueOf(v);
        else if (member.hasKey("content"_L1))
            comment->content = textValueOf(v);
        else if (member.hasKey("at_user_id"_L1))
            comment->atUserID = textValueOf(v);
        else if (member.hasKey("at_user"_L1))
            comment->atUserName = textValueOf(v);
        else if (member.hasKey("me"_L1))
            comment->me = textValueOf(v);
    }
    return comment;
}

QList<CommentRef> ZRTComment::commentArrayWithDic(const ReplyValue &reply)
{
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
