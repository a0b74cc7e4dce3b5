/*
 * Opens community screens against scripted service replies and counts, by label, on which thread
 * their rows and the cache file are made. A WorkProbe comes first in a test, then the fixture,
 * then the replies, and after them the screen that asks for them. Where the middle of a build
 * matters, the probe holds the work on its worker, the test looks at the screen meanwhile, and
 * release() lets the rows through. Tests share the cache file and the signed-in user through
 * process-wide state, so cleanup() waits for the workers before it clears either.
 */
#include "communityfixture.h"

#include "community/detail/topicdetailviewcontroller.h"
#include "community/feed/communityviewcontroller.h"
#include "community/feed/feedlistviewcontroller.h"
#include "community/feed/zrtfeed.h"
#include "community/personal/personalnoveltyviewcontroller.h"
#include "platform/backgroundwork.h"
#include "platform/ui/navigationcontroller.h"
#include "shell/cache/fqcacheutil.h"
#include "shell/ui/fqbaseviewcontroller.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/workprobe.h"

#include <QJsonArray>
#include <QPointer>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Ids count up from 1000, so a page of 300 ends at 1299, the id the offline check looks for.
QList<int> postIds(int count)
{
    QList<int> fids;
    for (int i = 0; i < count; ++i)
        fids << 1000 + i;
    return fids;
}

// Wait for BackgroundWork before calling this: the file is written on a worker and may not be
// there yet when the rows already show.
QVariant storedFeedCache()
{
    return FQCacheUtil::objectFromFile(CommunityViewController::kCacheFileName);
}

} // namespace

/// A feed's and a post's comment replies reach their lists off the UI thread: the rows
/// are built and the offline first page written on workers, and a screen closed before
/// its rows are ready gets nothing.
class TestFeedReplies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // The wait comes first, since a write still running could put the cache file back after
        // its removal and feed it to the next test.
        BackgroundWork::waitForDone();
        FQCacheUtil::removeObjectForName(CommunityViewController::kCacheFileName);
        AppDelegate::instance().setUserInfo(nullptr);
        // Objects left to deleteLater() are destroyed here, not in the middle of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The UI thread goes on while the posts are built; they show once the build ends, and
    // the file of the offline page holds what the reply held, written on the writing thread.
    void feedRowsAndItsCacheAreMadeOffTheUiThread()
    {
        WorkProbe probe;
        // The hold is set before a reply can arrive, so the build cannot slip past it.
        probe.hold(FeedListViewController::kRowsLabel);
        CommunityFixture f;
        QVERIFY(f.start());
        const QJsonObject first = feedPage(u"-1"_s, postIds(300));
        // The bytes sent are kept, as the cache is later compared with this very reply.
        const QByteArray sent = QJsonDocument(first).toJson(QJsonDocument::Compact);
        f.reply(u"day_answer"_s, QJsonObject{{"rule", 0}});
        f.reply(u"feed_list"_s, sent);
        auto *tab = new CommunityViewController;
        f.open(tab);
        // One waiting job means the build has reached its worker and stands still; what follows
        // sees the screen in the middle of the build.
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        // Anything already queued for the UI thread is delivered now, so the empty list below is
        // not just a late one.
        QCoreApplication::processEvents();
        QVERIFY(tab->posts().isEmpty());
        QVERIFY(tab->loading());
        probe.release();
        QTRY_COMPARE_WITH_TIMEOUT(tab->posts().size(), 300, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->loading(), 20000);
        QCOMPARE(probe.onMain(FeedListViewController::kRowsLabel), 0);
        QCOMPARE(probe.offMain(FeedListViewController::kRowsLabel), 1);
        // The screen's job and the model's row building have labels of their own, so rows built on
        // the UI thread by another path would be counted too.
        QCOMPARE(probe.onMain(ZRTFeed::kRowsBuiltLabel), 0);
        QCOMPARE(probe.offMain(ZRTFeed::kRowsBuiltLabel), 1);

        BackgroundWork::waitForDone();
        QCOMPARE(probe.onMain(BackgroundWork::kWriteLabel), 0);
        QCOMPARE(probe.offMain(BackgroundWork::kWriteLabel), 1);
        // Both sides are compared as parsed maps, so spacing and key order play no part.
        QCOMPARE(storedFeedCache(), QJsonDocument::fromJson(sent).object().toVariantMap());

        // The offline page reads it back.
        f.online = false;
        auto *offline = new CommunityViewController;
        f.nav->pushViewController(offline, false);
        QTRY_COMPARE_WITH_TIMEOUT(offline->posts().size(), 300, 20000);
        QCOMPARE(offline->posts().last()->feedId, 1299);
        QCOMPARE(probe.onMain(ZRTFeed::kRowsBuiltLabel), 0);
        // The reply's build counted one; what goes beyond it is the build from the stored page.
        QVERIFY(probe.offMain(ZRTFeed::kRowsBuiltLabel) > 1);
    }

    // A later page appends its posts; the cache keeps the first page only.
    void aLaterPageIsBuiltOffTheUiThreadAndNotCached()
    {
        WorkProbe probe;
        CommunityFixture f;
        QVERIFY(f.start());
        f.reply(u"day_answer"_s, QJsonObject{{"rule", 0}});
        f.reply(u"feed_list"_s, feedPage(u"2"_s, {11, 12}));
        auto *tab = new CommunityViewController;
        f.open(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->posts().size(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->loading(), 20000);
        // Scripted before the footer asks, so the second request brings one post more: 2 + 1 = 3.
        f.reply(u"feed_list"_s, feedPage(u"-1"_s, {13}));
        tab->footerRereshing();
        QTRY_COMPARE_WITH_TIMEOUT(tab->posts().size(), 3, 20000);
        QCOMPARE(probe.offMain(FeedListViewController::kRowsLabel), 2);
        QCOMPARE(probe.onMain(FeedListViewController::kRowsLabel), 0);
        QCOMPARE(probe.offMain(ZRTFeed::kRowsBuiltLabel), 2);
        QCOMPARE(probe.onMain(ZRTFeed::kRowsBuiltLabel), 0);
        BackgroundWork::waitForDone();
        // Two builds but a single write: the second page must not replace the first in the file.
        QCOMPARE(probe.offMain(BackgroundWork::kWriteLabel), 1);
        QCOMPARE(storedFeedCache(), QJsonDocument(feedPage(u"2"_s, {11, 12})).object().toVariantMap());
    }

    // A screen closed while its rows are built gets nothing, and nothing breaks.
    void aScreenClosedBeforeItsRowsGetsNothing()
    {
        WorkProbe probe;
        probe.hold(FeedListViewController::kRowsLabel);
        CommunityFixture f;
        QVERIFY(f.start());
        // A plain screen lies underneath, so that the page can be popped and something else is
        // left on top.
        f.open(new FQBaseViewController);
        f.reply(u"feed_list"_s, feedPage(u"-1"_s, postIds(50)));
        QPointer<PersonalNoveltyViewController> page = new PersonalNoveltyViewController;
        page->setUserID(7);
        f.nav->pushViewController(page, false);
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        f.nav->popViewController(false);
        // The pointer turns null once the page is destroyed. Releasing the build sooner would hand
        // the rows to a living screen and prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 20000);
        probe.release();
        BackgroundWork::waitForDone();
        QCoreApplication::processEvents();
        // The build still runs to its end on the worker; it is the delivery that finds no screen.
        QCOMPARE(probe.offMain(FeedListViewController::kRowsLabel), 1);
        QVERIFY(f.top() && !qobject_cast<FeedListViewController *>(f.top()));
    }

    // A post's comments are built off the UI thread too.
    void commentRowsAreBuiltOffTheUiThread()
    {
        WorkProbe probe;
        probe.hold(TopicDetailViewController::kRowsLabel);
        CommunityFixture f;
        QVERIFY(f.start());
        QJsonArray comments;
        for (int i = 0; i < 200; ++i)
            comments.append(QJsonObject{{"user_id", 8}, {"content", u"评论%1"_s.arg(i)}, {"time", 1797206700}});
        f.reply(u"feed_detail "_s, QJsonObject{{"rule", 0}, {"info", QJsonObject{{"list", post(11)}}}});
        f.reply(u"feed_comment_list"_s,
                QJsonObject{{"rule", 0}, {"info", QJsonObject{{"next", "-1"}, {"list", comments}}}});
        auto *detail = new TopicDetailViewController;
        detail->setFid(11);
        f.open(detail);
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        QVERIFY(detail->comments().isEmpty());
        probe.release();
        QTRY_COMPARE_WITH_TIMEOUT(detail->comments().size(), 200, 20000);
        QCOMPARE(detail->comments().last()->content, u"评论199"_s);
        QCOMPARE(probe.offMain(TopicDetailViewController::kRowsLabel), 1);
        QCOMPARE(probe.onMain(TopicDetailViewController::kRowsLabel), 0);
        QCOMPARE(probe.offMain(ZRTComment::kRowsBuiltLabel), 1);
        QCOMPARE(probe.onMain(ZRTComment::kRowsBuiltLabel), 0);
    }

private:
    // Made with the test object, so it stands before the first test and until after the last.
    TestEnv m_env;
};

KORVANE_TEST_MAIN(TestFeedReplies)
#include "tst_feedreplies.moc"
