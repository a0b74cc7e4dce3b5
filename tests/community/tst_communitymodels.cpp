/*
 * Checks the parsing and the arithmetic behind the community screens. JSON replies become posts
 * and comments, and from these come row heights, display texts and picture paths; further tests
 * cover text cutting, profile completeness, JPEG recompression and the zoom limit. initTestCase()
 * sets the picture host that the path test expects and creates the one window the tests share. The
 * height tests give that window a size through screen() before measuring, because the heights
 * depend on it.
 */
#include "community/detail/commentcell.h"
#include "community/feed/communitytableviewcell.h"
#include "community/feed/communityui.h"
#include "community/feed/zrtfeed.h"
#include "community/photo/photoshowviewcontroller.h"
#include "community/post/newtopicviewcontroller.h"
#include "support/manualclock.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/models/profilecompleteness.h"
#include "shell/models/userinfo.h"
#include "shell/util/util.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QBuffer>
#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Encodes in memory. The same pixels at the same quality give the same bytes, which lets
// recompression() compare whole files.
QByteArray jpeg(const QImage &image, int quality)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return data;
}

// Dereferences the parse result at once, so the text must be valid JSON.
ReplyValue json(const char *text)
{
    return *ReplyValue::parse(QByteArray(text));
}

} // namespace

/// The feed and comment records, the row heights and picture paths, the comment reply
/// prefix, profile completeness, the personal chart, and the numbers of the new post and
/// the photo viewer.
class TestCommunityModels : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;
    // Declared after m_env, so it is destroyed before it. It is created in initTestCase(), once
    // the configuration is set.
    std::unique_ptr<Window> m_window;

    // The row height functions take a record but no size, so the window must have its size before
    // they are called.
    void screen(QSize size)
    {
        m_window->setScreenSize(size);
        m_window->makeKeyAndVisible();
    }

private Q_SLOTS:
    void initTestCase()
    {
        setTestConfig(u"http://img.example"_s);
        m_window = std::make_unique<Window>();
    }

    void feedFields_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<int>("feedId");
        QTest::addColumn<int>("likes");
        QTest::addColumn<QString>("photo");
        QTest::addColumn<bool>("liked");
        QTest::newRow("numbers") << QByteArray(R"({"fid": 15, "praise_count": 3, "f_img": "a.jpg", "me": 1})") << 15 << 3
                                 << "a.jpg" << true;
        // The text "0" is not empty, yet it must read as not liked, just as the number 0 would.
        QTest::newRow("texts") << QByteArray(R"({"fid": "15", "praise_count": "3", "f_img": "", "me": "0"})") << 15 << 3
                               << "" << false;
        QTest::newRow("nulls") << QByteArray(R"({"fid": null, "praise_count": null, "f_img": null})") << 0 << 0 << ""
                               << false;
        QTest::newRow("absent") << QByteArray(R"({"name": "x"})") << 0 << 0 << "" << false;
    }
    void feedFields()
    {
        QFETCH(QByteArray, element);
        QFETCH(int, feedId);
        QFETCH(int, likes);
        QFETCH(QString, photo);
        QFETCH(bool, liked);
        const FeedRef feed = ZRTFeed::initWithDict(*ReplyValue::parse(element));
        QCOMPARE(feed->feedId, feedId);
        QCOMPARE(feed->goodAtCount, likes);
        QCOMPARE(feed->photoUrl, photo);
        // A post has a photo exactly when its path is not empty, so a null, a missing and an empty
        // f_img all come to the same.
        QCOMPARE(feed->hasPhoto(), !photo.isEmpty());
        QCOMPARE(feed->isLiked(), liked);
    }

    // A post's likes and comments are kept only as whole figures from 0 to int's largest;
    // anything else is 0, and a like or a comment moves a count within that range.
    void feedCounts_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("kept");
        QTest::newRow("a number") << QByteArray("7") << 7;
        QTest::newRow("a text of one") << QByteArray(R"("7")") << 7;
        QTest::newRow("int's largest") << QByteArray("2147483647") << 2147483647;
        QTest::newRow("negative") << QByteArray("-5") << 0;
        // Too large for an int, and the result is 0, not the largest int: a figure out of range is
        // dropped, not clamped.
        QTest::newRow("10^15") << QByteArray("1000000000000000") << 0;
        QTest::newRow("1e300") << QByteArray("1e300") << 0;
        // The value would be 1000, but a text counts only if it is written in plain digits.
        QTest::newRow("1e+3 as a text") << QByteArray(R"("1e+3")") << 0;
        QTest::newRow("abc") << QByteArray(R"("abc")") << 0;
        // Stricter than msgInt() for the message records, which reads the leading 12 from such a
        // text.
        QTest::newRow("12abc") << QByteArray(R"("12abc")") << 0;
        // 10 << 20 is 10,485,760 digits inside a pair of quotes. The figure is far out of range,
        // so it must come to 0 and not wrap round to some other count.
        QTest::newRow("a 10 MB text") << "\"" + QByteArray(10 << 20, '8') + "\"" << 0;
        QTest::newRow("a list") << QByteArray("[3]") << 0;
    }
    void feedCounts()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, kept);
        // The value is pasted in as it stands, so a row that means a text has to bring its own
        // quotes. It goes into both counts, which must follow the same rule.
        const FeedRef feed = ZRTFeed::initWithDict(
            *ReplyValue::parse("{\"fid\": 1, \"praise_count\": " + value + ", \"comment_count\": " + value + "}"));
        QCOMPARE(feed->goodAtCount, kept);
        QCOMPARE(feed->commentCount, kept);
        // From 7 the steps lead to 8 and 6. At 2147483647 a step up stays put, since adding 1
        // would overflow an int, and at 0 a step down stays at 0.
        QCOMPARE(ZRTFeed::countMovedBy(feed->goodAtCount, 1), kept == 2147483647 ? kept : kept + 1);
        QCOMPARE(ZRTFeed::countMovedBy(feed->goodAtCount, -1), std::max(kept - 1, 0));
    }

    void feedListShapes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("count"); // -1: no list
        QTest::newRow("empty list") << QByteArray(R"({"info": {"list": []}})") << 0;
        QTest::newRow("no list") << QByteArray(R"({"info": {"next": "-1"}})") << -1;
        QTest::newRow("info an array") << QByteArray(R"({"info": []})") << -1;
        QTest::newRow("list an object") << QByteArray(R"({"info": {"list": {"fid": 1}}})") << -1;
        QTest::newRow("not an object") << QByteArray(R"([1])") << -1;
        // Two posts come back, not one. The message records skip such an element, while the feed
        // keeps a post in its place.
        QTest::newRow("element not an object") << QByteArray(R"({"info": {"list": [3, {"fid": 2}]}})") << 2;
    }
    void feedListShapes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, count);
        const auto feeds = ZRTFeed::feedArrayWithDic(*ReplyValue::parse(reply));
        // An empty list and a missing one are different results: the first is a value holding no
        // posts, the second no value at all.
        QCOMPARE(feeds.has_value(), count >= 0);
        if (feeds)
            QCOMPARE(feeds->size(), count);
        if (count == 2) {
            QCOMPARE(feeds->at(0)->feedId, 0); // an element that is no object is an empty post
            QCOMPARE(feeds->at(1)->feedId, 2);
        }
    }

    void commentFields()
    {
        // The three entries vary the awkward parts: ids as text and as number, a time with a
        // fraction in a text, and the answered member's id as 0, as an empty text and as a real
        // id.
        const auto comments = ZRTComment::commentArrayWithDic(json(
            R"({"info": {"list": [{"user_id": "35", "name": "跑者", "time": 1797206700, "content": "好", "at_user_id": 0},
                                  {"user_id": 7, "time": "1797206700.5", "at_user_id": "", "at_user": "x"},
                                  {"at_user_id": 35, "at_user": "跑者", "content": "好"}]}})"));
        QCOMPARE(comments.size(), 3);
        QCOMPARE(comments[0]->userId, 35);
        QCOMPARE(comments[0]->atUserID, u"0"_s);
        QCOMPARE(comments[0]->timeSeconds(), 1797206700);
        QCOMPARE(comments[1]->atUserID, u""_s);
        // The .5 of the text is dropped, so the seconds are whole and match the entry whose time
        // was a number.
        QCOMPARE(comments[1]->timeSeconds(), 1797206700);
        // The reply prefix only when the answered member's id is not empty and not 0.
        QCOMPARE(CommentCell::displayText(*comments[0]), u"好"_s);
        // This entry names an answered member, "x", but its id is empty and it has no content, so
        // nothing is shown, not even the prefix.
        QCOMPARE(CommentCell::displayText(*comments[1]), QString());
        QCOMPARE(CommentCell::displayText(*comments[2]), u"回复跑者:好"_s);
    }

    void rowHeights_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("photo");
        QTest::addColumn<qreal>("extra"); // the height beyond the text's
        // Long enough to wrap at either width, so the measured text height really depends on the
        // screen.
        const QString text = u"今天走了一万步，天气很好，大家一起来走路吧！"_s.repeated(3);
        QTest::newRow("large text+photo") << QSize(375, 667) << text << true << qreal(253);
        QTest::newRow("large text") << QSize(375, 667) << text << false << qreal(115);
        // The large layout takes 3 less around a photo when there is no text, 250 against 253; the
        // small one takes 218 in both cases.
        QTest::newRow("large photo") << QSize(375, 667) << QString() << true << qreal(250);
        QTest::newRow("large neither") << QSize(375, 667) << QString() << false << qreal(115);
        QTest::newRow("small text+photo") << QSize(320, 568) << text << true << qreal(218);
        QTest::newRow("small text") << QSize(320, 568) << text << false << qreal(97);
        QTest::newRow("small photo") << QSize(320, 568) << QString() << true << qreal(218);
        // Uses the shorter 480 screen, to show that everything up to a height of 568 gets the
        // small layout and not just 568 itself.
        QTest::newRow("small neither") << QSize(320, 480) << QString() << false << qreal(97);
    }
    void rowHeights()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, text);
        QFETCH(bool, photo);
        QFETCH(qreal, extra);
        // The fetched size has the same name as the method and hides it, hence this->.
        this->screen(screen);
        ZRTFeed feed;
        feed.content = text;
        feed.photoUrl = photo ? u"p.jpg"_s : QString();
        const bool large = screen.height() > 568;
        // The text is measured at size 15 on a large screen and 13 on a small one, over the
        // screen's width less 44: 331 for 375, 276 for 320. An empty text adds 0 without being
        // measured.
        const qreal t = text.isEmpty() ? 0 : Util::getHeightWithText(text, large ? 15 : 13, screen.width() - 44);
        QCOMPARE(CommunityTableViewCell::getCellHeightWithModel(feed), t + extra);
        // Kept once measured: a changed text does not change the kept height on the same screen.
        const int kept = CommunityTableViewCell::rowHeight(feed);
        // The text is doubled, so a fresh measurement of a row with text would come out taller.
        // Code that changes a post's content must not expect rowHeight() to follow.
        feed.content += text;
        QCOMPARE(CommunityTableViewCell::rowHeight(feed), kept);
    }

    void commentHeights()
    {
        screen(QSize(375, 667));
        ZRTComment comment;
        QCOMPARE(CommentCell::getCellHeightWithModel(comment), 65.0);
        comment.content = u"一行"_s;
        comment.atUserID = u"35"_s;
        comment.atUserName = u"很长很长的名字"_s;
        // The base of 65 plus the content's height at size 14 over 375 - 76 = 299. The bare
        // content is measured, not the text with the reply prefix.
        QCOMPARE(CommentCell::getCellHeightWithModel(comment), 65 + Util::getHeightWithText(u"一行"_s, 14, 375 - 76));
    }

    void largePhotoPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("large");
        QTest::newRow("absolute png") << "http://cdn.example/a/b.png" << "http://cdn.example/a/bx2.png";
        // A relative path gets the picture host and the zrt_img folder in front, while an absolute
        // one keeps its own host. In both cases x2 goes in just before the ending.
        QTest::newRow("relative jpeg") << "feed/c.jpeg" << "http://img.example/zrt_img/feed/cx2.jpeg";
        QTest::newRow("relative jpg") << "feed/c.jpg" << "http://img.example/zrt_img/feed/cx2.jpg";
        // With an unknown ending no x2 is added, but the path is still completed with the host.
        QTest::newRow("no known ending") << "feed/c.gif" << "http://img.example/zrt_img/feed/c.gif";
        // An empty path stays empty; otherwise a post without a photo would get the address of the
        // bare folder.
        QTest::newRow("empty") << "" << "";
    }
    void largePhotoPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, large);
        QCOMPARE(CommunityUi::largePhotoPath(path), large);
    }

    void cutsKeepCharacters()
    {
        const QString emoji = u"😀"_s; // two UTF-16 units
        // 139 letters and the emoji make 141 units. A cut at 140 would leave half of the surrogate
        // pair, so the whole emoji goes and 139 remain.
        QCOMPARE(CommunityUi::cutToLength(u"a"_s.repeated(139) + emoji, 140), u"a"_s.repeated(139));
        // Here the emoji ends exactly at unit 140, so it is kept and only the b is dropped.
        QCOMPARE(CommunityUi::cutToLength(u"a"_s.repeated(138) + emoji + u"b"_s, 140), u"a"_s.repeated(138) + emoji);
        QCOMPARE(CommunityUi::cutToLength(u"a"_s.repeated(300), 240).size(), 240);
    }

    void completeness_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("nick");
        QTest::addColumn<float>("height");
        QTest::addColumn<float>("weight");
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("percent");
        // The suffix check minds the case: the same field set to a lower-case .png earns 20, as
        // the last row shows.
        QTest::newRow("upper-case suffix") << "a.PNG" << "" << 0.f << 0.f << "" << 0 << 0;
        // Only weight, birthday and location are set, and together they make 50.
        QTest::newRow("worked example") << "" << "" << 0.f << 65.f << "1990-05-01" << 12 << 50;
        // The birthday "0000-00-00" counts as filled in, since the total could not reach 100
        // without it.
        QTest::newRow("all, jpeg") << "a.jpeg" << "n" << 170.f << 65.f << "0000-00-00" << 3 << 100;
        QTest::newRow("png only") << "x/y.png" << "" << 0.f << 0.f << "" << 0 << 20;
    }
    void completeness()
    {
        QFETCH(QString, icon);
        QFETCH(QString, nick);
        QFETCH(float, height);
        QFETCH(float, weight);
        QFETCH(QString, birthday);
        QFETCH(int, location);
        QFETCH(int, percent);
        auto member = std::make_shared<UserInfo>();
        member->setUserId(42);
        member->setIcon(icon);
        member->setNickName(nick);
        member->setHeight(height);
        member->setWeight(weight);
        member->setBirthDay(birthday);
        member->setLocationId(location);
        AppDelegate::instance().setUserInfo(member);
        QCOMPARE(getUserInfoPercent(), percent);
        // Without a member the result is 0, not a failure. This also leaves no member behind for
        // the tests that follow.
        AppDelegate::instance().setUserInfo(nullptr);
        QCOMPARE(getUserInfoPercent(), 0);
    }

    void recompression()
    {
        // 1048576 / 2560000 is 0.4096, and the percentage is cut, not rounded: 40.96 becomes 40.
        QCOMPARE(NewTopicViewController::recompressionQuality(2560000), 40); // q = 0.4096
        // A size just above 1048576 gives 99.9 percent, cut to 99, so the second encoding never
        // repeats quality 100 here.
        QCOMPARE(NewTopicViewController::recompressionQuality(1049600), 99); // q = 1024 / 1025
        // Noise compresses badly: far above the threshold at Qt's quality 100.
        QImage noise(1400, 1400, QImage::Format_RGB32);
        quint32 seed = 7;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) {
                // The unsigned arithmetic wraps at 32 bits by definition, and the start value is
                // fixed, so each run draws the same noise.
                seed = seed * 1664525u + 1013904223u;
                noise.setPixel(x, y, seed | 0xff000000u);
            }
        const QByteArray first = jpeg(noise, 100);
        // Makes sure the large picture really takes the recompressing path; below the threshold
        // the comparison further down would be testing something else.
        QVERIFY(first.size() > NewTopicViewController::kRecompressAbove);
        QImage tagged = noise;
        // Qt writes an image's text entries into the JPEG, so this text would show up in the bytes
        // if it were not left out. Setting it detaches the copy, and noise stays without it.
        tagged.setText(u"Author"_s, u"secret"_s);
        const QByteArray sent = NewTopicViewController::jpegData(tagged);
        QVERIFY(!sent.contains("secret")); // only the pixels go out
        // The second quality comes from the size of the first encoding at 100, and the picture is
        // then encoded anew from its pixels, not from the first JPEG.
        QCOMPARE(sent, jpeg(noise, NewTopicViewController::recompressionQuality(first.size())));
        // Below the threshold Qt's quality 100 goes out as it is.
        const QImage small = noise.copy(0, 0, 64, 64);
        QCOMPARE(NewTopicViewController::jpegData(small), jpeg(small, 100));
    }

    void maximumZoom_data()
    {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<float>("scale");
        // Fitted to the width of 320 the picture is 240 high, so filling the height of 568 takes
        // 568 / 240, about 2.37.
        QTest::newRow("wide 640x480 on 320x568") << QSizeF(640, 480) << QSizeF(320, 568) << 568.0f / 240.0f;
        // Fitted to the width it is 640 high, already more than half the screen, so the limit is
        // the fixed 2.
        QTest::newRow("tall 640x1280") << QSizeF(640, 1280) << QSizeF(320, 568) << 2.0f;
        // Fitted it is 284 high, and 568 / 284 is 2, so both rules agree at the border between
        // them.
        QTest::newRow("exactly half the screen") << QSizeF(640, 568) << QSizeF(320, 568) << 2.0f;
        // There is no height to divide by here, so the fixed 2 has to come back, not an infinite
        // or undefined scale.
        QTest::newRow("zero-size picture") << QSizeF(0, 0) << QSizeF(320, 568) << 2.0f;
    }
    void maximumZoom()
    {
        QFETCH(QSizeF, picture);
        QFETCH(QSizeF, screen);
        QFETCH(float, scale);
        QCOMPARE(PhotoShowViewController::maximumZoomScale(picture, screen), scale);
    }
};

KORVANE_TEST_MAIN(TestCommunityModels)
#include "tst_communitymodels.moc"
