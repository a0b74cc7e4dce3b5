// The community's replies and scrolling: a "feed_list" page of 20 posts (140-character
// texts, photos) and a "feed_comment_list" page of 20 comments from reply text to
// records; and a feed of 1,000 loaded posts scrolled one screen height per frame, each
// frame painted offscreen with the pictures already in the loader's memory; and the
// row height of an honest post and of a post of one letter carrying 800,000 marks; and the
// daily quiz shown from a "day_answer" reply of 7 options and of 1,000,000.
// A list's cost follows what is on screen: the feed opened to its first frame with 20 posts
// and with 85,294 (bench_replypaths follows a reply's whole path).
// Emoji cost what text costs: a feed of 300 posts of about sixty emoji each opened to its
// first frame, and 20 of its posts scrolled past 40 points a frame, each beside the same
// feed with a Han character for each emoji.
#include "bench/community/loadedfeed.h"
#include "bench/qtbenchmain.h"
#include "community/feed/communitytableviewcell.h"
#include "community/feed/feedlistviewcontroller.h"
#include "community/feed/zrtfeed.h"
#include "community/quiz/questionview.h"
#include "platform/documents.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/window.h"

#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testservice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kText = u"今天和同事们一起绕着园区走了一圈又一圈，秋天的银杏叶落了一地，金黄金黄的特别好看，"
                      u"中午吃完饭再走五千步，晚上回家前争取再走三千步，这样今天就能轻松超过一万五千步啦，"
                      u"大家也一起来吧，走路真的让人心情变好很多，一起加油一起坚持每天都要走起来呀！！"_s.left(140);

// A post of sixty characters of kText, each followed by an emoji (a face, a heart, a tone,
// a flag, a sequence...) or, for the plain control, by a Han character.
QString emojiPost(bool emoji)
{
    static const QStringList kEmoji = {u"😀"_s, u"😂"_s, u"❤️"_s, u"👍"_s, u"🎉"_s, u"🏃"_s, u"🌞"_s,
                                       u"💪"_s, u"😊"_s, u"🔥"_s, u"👏"_s, u"🥳"_s, u"😍"_s, u"🌸"_s,
                                       u"🍎"_s, u"🚶‍♀️"_s, u"👍🏻"_s, u"🇨🇳"_s, u"⭐"_s, u"☀️"_s};
    QString text;
    for (int i = 0; i < 60; ++i)
        text += kText.at(i % kText.size()) + (emoji ? kEmoji.at(i % kEmoji.size()) : u"高"_s);
    return text;
}

QByteArray feedPage(int posts, const QString &content = kText)
{
    QByteArray text = R"({"rule":0,"msg":"","info":{"next":"2","list":[)";
    for (int i = 0; i < posts; ++i) {
        if (i)
            text += ',';
        text += QStringLiteral(R"({"fid":%1,"uid":%2,"name":"会员%2","icon":"avatar/a1.png","content":"%3",)"
                               R"("time":"1797206700","group_name":"第%4组","comment_count":%5,"praise_count":"%6",)"
                               R"("me":%7,"f_img":"feed/p1.jpg"})")
                    .arg(100000 + i)
                    .arg(10000 + i)
                    .arg(content)
                    .arg(i % 9 + 1)
                    .arg(i % 4)
                    .arg(i % 13)
                    .arg(i % 2)
                    .toUtf8();
    }
    return text + "]}}";
}

QByteArray commentPage(int comments)
{
    QByteArray text = R"({"rule":0,"msg":"","info":{"next":"2","list":[)";
    for (int i = 0; i < comments; ++i) {
        if (i)
            text += ',';
        text += QStringLiteral(R"({"user_id":%1,"name":"会员%1","time":1797206700,"icon":"avatar/a1.png",)"
                               R"("group_name":"第%2组","content":"%3","at_user_id":%4,"at_user":"会员%4","me":0})")
                    .arg(10000 + i)
                    .arg(i % 9 + 1)
                    .arg(kText.left(60))
                    .arg(i % 3 ? 0 : 10001)
                    .toUtf8();
    }
    return text + "]}}";
}

void feedPageToRecords(benchmark::State &state)
{
    const QByteArray text = feedPage(int(state.range(0)));
    for (auto _ : state) {
        const auto posts = ZRTFeed::feedArrayWithDic(*ReplyValue::parse(text));
        benchmark::DoNotOptimize(posts->size());
    }
    state.counters["posts"] = double(state.range(0));
}
BENCHMARK(feedPageToRecords)->Arg(20)->Unit(benchmark::kMicrosecond);

void commentPageToRecords(benchmark::State &state)
{
    const QByteArray text = commentPage(int(state.range(0)));
    for (auto _ : state) {
        const auto comments = ZRTComment::commentArrayWithDic(*ReplyValue::parse(text));
        benchmark::DoNotOptimize(comments.size());
    }
    state.counters["comments"] = double(state.range(0));
}
BENCHMARK(commentPageToRecords)->Arg(20)->Unit(benchmark::kMicrosecond);

// A post's row height: an honest post of 140 characters, and one letter carrying 800,000
// combining marks (a 1.6 MB reply text), which the measure cuts to what the row shows.
void postRowHeight(benchmark::State &state)
{
    TestEnv env;
    Window window;
    window.setScreenSize(QSize(375, 667));
    ZRTFeed post;
    post.content = state.range(0) == 0 ? kText : u"e"_s + QString(800000, QChar(0x0301));
    for (auto _ : state)
        benchmark::DoNotOptimize(CommunityTableViewCell::getCellHeightWithModel(post));
    state.SetLabel(state.range(0) == 0 ? "honest post" : "one letter, 800000 marks");
}
BENCHMARK(postRowHeight)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The quiz overlay showing a parsed "day_answer" reply: an honest one of 7 options, and
// one of 1,000,000 (about 10 MB), of which only the seven that can be answered are read.
void quizShowQuestion(benchmark::State &state)
{
    TestEnv env;
    Window window;
    window.setScreenSize(QSize(375, 667));
    window.makeKeyAndVisible();
    const int options = int(state.range(0));
    QByteArray text = R"({"info":{"question":"今天走了多少步?","id":1,"options":[)";
    text.reserve(text.size() + qsizetype(options) * 10);
    for (int i = 0; i < options; ++i)
        text += (i ? ",\"o" : "\"o") + QByteArray::number(i) + '"';
    text += "]}}";
    const std::optional<ReplyValue> reply = ReplyValue::parse(text);
    if (!reply) {
        state.SkipWithError("the reply did not parse");
        return;
    }
    auto *quiz = new QuestionView;
    window.addOverlay(quiz);
    for (auto _ : state)
        quiz->showDayAnswer(QuestionView::dayAnswerFromReply(*reply));
    const auto *table = quiz->findChild<TableView *>(QStringLiteral("tableView"));
    state.counters["rowsShown"] = table->numberOfRows(0);
    state.counters["cellsAlive"] = table->cellCount();
    state.counters["replyBytes"] = double(text.size());
}
BENCHMARK(quizShowQuestion)->Arg(7)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The feed's world: a service with the posts' pictures, the image loader, a phone window.
struct FeedWorld {
    TestEnv env;
    TestService service;
    std::unique_ptr<ImageLoader> loader;
    std::unique_ptr<Window> window;

    FeedWorld()
    {
        service.start();
        setTestConfig(service.baseUrl());
        QImage photo(640, 480, QImage::Format_RGB32);
        photo.fill(QColor(0x20, 0xc1, 0xd7));
        QImage avatar(88, 88, QImage::Format_RGB32);
        avatar.fill(QColor(0xf0, 0xa8, 0x7a));
        service.setPicture(u"/zrt_img/feed/p1.jpg"_s, photo, "JPEG");
        service.setPicture(u"/zrt_img/avatar/a1.png"_s, avatar);
        loader = std::make_unique<ImageLoader>(QString());
        ImageLoader::setShared(loader.get());
        window = std::make_unique<Window>();
        window->setScreenSize(QSize(375, 667));
        window->makeKeyAndVisible();
    }
    ~FeedWorld()
    {
        window.reset();
        ImageLoader::setShared(nullptr);
    }

    // A new feed screen showing @p posts, none of them measured yet, at its first frame.
    LoadedFeed *open(const FeedList &posts)
    {
        for (const FeedRef &post : posts)
            post->heightMeasuredFor = QSize();
        auto *feed = new LoadedFeed;
        window->setRootViewController(feed);
        feed->show(posts);
        benchmark::DoNotOptimize(feed->tableView()->grab().cacheKey());
        return feed;
    }
};

FeedList postsOf(int posts, const QString &content)
{
    return *ZRTFeed::feedArrayWithDic(*ReplyValue::parse(feedPage(posts, content)));
}

// The feed opened to its first frame: its cost follows the rows that show, not the posts
// the reply holds.
void feedOpen(benchmark::State &state)
{
    FeedWorld world;
    const FeedList posts = postsOf(int(state.range(0)), kText);
    for (auto _ : state)
        world.open(posts);
    state.counters["posts"] = double(posts.size());
}
BENCHMARK(feedOpen)->Arg(20)->Arg(85294)->Unit(benchmark::kMillisecond);

// A feed of 300 posts of about sixty emoji each (arg 1), beside the same posts with a Han
// character for each emoji (arg 0), opened to its first frame. coldMs: the first opening of
// the process, which draws each emoji's picture.
void feedOpenEmoji(benchmark::State &state)
{
    FeedWorld world;
    const bool emoji = state.range(0) == 1;
    const FeedList posts = postsOf(300, emojiPost(emoji));
    QElapsedTimer cold;
    cold.start();
    world.open(posts);
    state.counters["coldMs"] = double(cold.nsecsElapsed()) / 1e6;
    for (auto _ : state)
        world.open(posts);
    state.SetLabel(emoji ? "about 60 emoji a post" : "Han text in their place");
}
BENCHMARK(feedOpenEmoji)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 20 posts of the same feeds scrolled past, 40 points a frame, each frame painted: the rows
// coming into sight measured, laid out and drawn.
void feedScrollEmoji(benchmark::State &state)
{
    FeedWorld world;
    const bool emoji = state.range(0) == 1;
    const FeedList posts = postsOf(300, emojiPost(emoji));
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LoadedFeed *feed = world.open(posts);
        TableView *table = feed->tableView();
        state.ResumeTiming();
        frames = 0;
        for (qreal offset = 40; offset < table->rectForRow({0, 20}).top(); offset += 40, ++frames) {
            table->setContentOffset(offset);
            benchmark::DoNotOptimize(table->grab().cacheKey());
        }
    }
    state.counters["frames"] = frames;
    state.SetLabel(emoji ? "about 60 emoji a post" : "Han text in their place");
}
BENCHMARK(feedScrollEmoji)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void feedScrollFrame(benchmark::State &state)
{
    FeedWorld world;
    TestService &service = world.service;
    ImageLoader &loader = *world.loader;
    FeedList posts;
    const QByteArray page = feedPage(20);
    for (int i = 0; i < state.range(0) / 20; ++i)
        posts.append(*ZRTFeed::feedArrayWithDic(*ReplyValue::parse(page)));
    LoadedFeed *feed = world.open(posts);
    // The pictures come once; every later row takes them from memory.
    const QString photoAddress = service.baseUrl() + u"/zrt_img/feed/p1.jpg"_s;
    const QSize photoBox(128, 128); // a large screen's feed photo
    if (!QTest::qWaitFor([&] { return loader.pendingCount() == 0 && !loader.cachedImage(photoAddress, photoBox).isNull(); },
                         5000))
        state.SkipWithError("the pictures did not arrive");
    TableView *table = feed->tableView();
    const qreal screen = table->height();
    qreal offset = 0;
    for (auto _ : state) {
        offset += screen;
        if (offset > table->contentLength() - screen)
            offset = 0;
        table->setContentOffset(offset);
        const QPixmap frame = table->grab();
        benchmark::DoNotOptimize(frame.cacheKey());
    }
    state.counters["rowsAlive"] = table->cellCount();
    state.counters["rowsVisible"] = double(table->visibleCells().size());
}
BENCHMARK(feedScrollFrame)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qtbench::runWidgetBenchmarks(argc, argv);
}
