#pragma once

#include "shell/client/replyvalue.h"

#include <QLatin1StringView>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class RefusedFigures;

/// One post of the community feed. Shared by reference among the list that loaded it,
/// its row and the post detail, which change its like state and counts in place.
class ZRTFeed
{
public:
    /// BackgroundWork's label of feedArrayWithDic()'s building, wherever it is called from.
    static constexpr QLatin1StringView kRowsBuiltLabel{"feed rows built"};

    ZRTFeed() = default;
    /// A post from one element of a "feed_list" page; every field empty when @p dict is
    /// not an object. A count that is no figure in range is 0, noted in @p refused (or in
    /// a line of its own without one).
    static std::shared_ptr<ZRTFeed> initWithDict(const ReplyValue &dict, RefusedFigures *refused = nullptr);
    /// @p count moved by @p delta (a like, a comment) and held from 0 to int's largest.
    static int countMovedBy(int count, int delta);
    /// The posts of a whole "feed_list" reply ("info"."list"), in order; nullopt (no list)
    /// when the reply or "info" is not an object or "list" is not an array.
    static std::optional<QList<std::shared_ptr<ZRTFeed>>> feedArrayWithDic(const ReplyValue &reply);

    /// The integer value of `time` (Unix seconds, a local post's fraction dropped).
    qint64 timeSeconds() const;
    bool hasPhoto() const { return !photoUrl.isEmpty(); }
    /// The integer value of `me` is 1.
    bool isLiked() const;

    int feedId = 0;
    int userId = 0;
    QString userName;
    QString nickName;
    bool isrname = false;
    int sex = 0;
    QString userIcon;
    QString time;
    QString me;
    QString content;
    QString photoUrl;
    /// From 0 to int's largest, as every count of a post.
    int commentCount = 0;
    QString companyName;
    QString groupName;
    int goodAtCount = 0;
    /// The row height, kept once measured for the screen size in heightMeasuredFor.
    double height = 0;
    QSize heightMeasuredFor;
};
using FeedRef = std::shared_ptr<ZRTFeed>;
using FeedList = QList<FeedRef>;

/// One comment on a post.
class ZRTComment
{
public:
    /// BackgroundWork's label of commentArrayWithDic()'s building, wherever it is called from.
    static constexpr QLatin1StringView kRowsBuiltLabel{"comment rows built"};

    ZRTComment() = default;
    static std::shared_ptr<ZRTComment> initWithDict(const ReplyValue &dict);
    /// The comments of a "feed_comment_list" reply ("info"."list"), in order; an element
    /// that is not an object is an empty comment, anything but an array gives none.
    static QList<std::shared_ptr<ZRTComment>> commentArrayWithDic(const ReplyValue &reply);

    qint64 timeSeconds() const;
    /// The comment answers a member: `atUserID` is not empty and its integer value is not 0.
    bool isReply() const;

    int commentId = 0;
    int userId = 0;
    QString content;
    /// The reply's value as text (a number or a text); a local comment holds "%f" of now.
    QString time;
    int feedId = 0;
    QString userName;
    QString nickName;
    bool isrname = false;
    int sex = 0;
    QString userIcon;
    QString companyName;
    QString groupName;
    /// The row height, kept once measured for the screen size in heightMeasuredFor.
    double height = 0;
    QSize heightMeasuredFor;
    QString atUserName;
    QString atUserID;
    QString me;
};
using CommentRef = std::shared_ptr<ZRTComment>;

/// The integer value of a text: its leading decimal integer after blanks and a sign, else 0.
qint64 integerValueOfText(const QString &text);
