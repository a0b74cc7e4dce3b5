/*
 * Turns community feed replies into posts and comments and answers small questions about them. A
 * page goes through feedArrayWithDic(), which checks the reply's shape and hands each element to
 * initWithDict(); comments take the same path with a looser check. Ids, texts and counts are
 * copied into shared objects, while times and like marks stay as text and are read as numbers on
 * demand by integerValueOfText(). Counts are kept within 0 and int's largest both when read and
 * when moved.
 */
#include "zrtfeed.h"

#include "platform/backgroundwork.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyfigure.h"
#include "shell/client/replyfields.h"

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

// Scans by hand, so that trailing characters end the number instead of voiding it: " -12.7" gives
// -12, "abc" and an empty text give 0.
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
        // Stops before value * 10 + 9 could pass qint64's largest, so the digits after that point
        // are dropped and the multiplication cannot overflow.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            break;
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return negative ? -value : value;
}

FeedRef ZRTFeed::initWithDict(const ReplyValue &dict, RefusedFigures *refused)
{
    // The counts are read as values and kept only once checked.
    auto feed = std::make_shared<ZRTFeed>();
    ReplyValue comments, likes;
    readFields(dict, {{"fid"_L1, feed->feedId},
                      {"name"_L1, feed->userName},
                      {"icon"_L1, feed->userIcon},
                      {"content"_L1, feed->content},
                      {"time"_L1, feed->time},
                      {"group_name"_L1, feed->groupName},
                      {"comment_count"_L1, comments},
                      {"praise_count"_L1, likes},
                      {"me"_L1, feed->me},
                      {"uid"_L1, feed->userId},
                      {"f_img"_L1, feed->photoUrl}});
    std::optional<RefusedFigures> own;
    // The local collector lives in `own` until the function returns. The pointer must be set
    // before the lambda below, which captures it by value.
    if (!refused)
        refused = &own.emplace("feed"_L1);
    const auto count = [refused](QLatin1StringView field, const ReplyValue &value) {
        // A post without the count has none yet.
        if (value.isUndefined() || value.isNull())
            return 0;
        // The cast cannot cut anything off, as the accepted range ends at int's largest.
        return int(refused->integer(field, value, 0, std::numeric_limits<int>::max()).value_or(0));
    };
    feed->commentCount = count("comment_count"_L1, comments);
    feed->goodAtCount = count("praise_count"_L1, likes);
    return feed;
}

int ZRTFeed::countMovedBy(int count, int delta)
{
    // The sum is made in 64 bits, so it cannot overflow before it is clamped: 0 moved by -1 stays
    // 0, and int's largest moved by 1 stays as it is.
    return int(std::clamp<qint64>(qint64(count) + delta, 0, std::numeric_limits<int>::max()));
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
    // One collector serves the whole page, so the refused counts of all its posts are gathered
    // under one name.
    RefusedFigures refused("feed_list"_L1);
    FeedList feeds;
    feeds.reserve(list.size());
    for (const ReplyValue &element : list)
        feeds.append(initWithDict(element, &refused));
    return feeds;
}

qint64 ZRTFeed::timeSeconds() const
{
    return integerValueOfText(time);
}

bool ZRTFeed::isLiked() const
{
    // An empty `me` reads as 0 and so counts as not liked.
    return integerValueOfText(me) == 1;
}

CommentRef ZRTComment::initWithDict(const ReplyValue &dict)
{
    auto comment = std::make_shared<ZRTComment>();
    // Built on the first call and reused for every later comment; it holds member pointers, not
    // values, so sharing it is possible.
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
    // The member id is compared as a number, so "0" and a text without leading digits both mean a
    // plain comment.
    return !atUserID.isEmpty() && integerValueOfText(atUserID) != 0;
}
