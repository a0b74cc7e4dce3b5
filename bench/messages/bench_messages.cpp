// The cost of the message centre: a page of 20 entries of each kind from the reply text
// to its records, and a tab switch with three loaded lists of 500 rows each, from the tap
// to the first painted frame of the chosen page at its end offset (the 0.5 s slide of
// the pager left out).
#include "bench/qtbenchmain.h"
#include "community/message/messagemodels.h"
#include "community/message/messageviewcontroller.h"
#include "platform/ui/pagerview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/client/replyvalue.h"
#include "shell/models/userinfo.h"
#include "shell/ui/fqbaseviewcontroller.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testservice.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

using Kind = MessageViewController::Kind;

// Builds one reply body with the fields of the given kind. Ids count down from 10000 and times
// step back an hour per entry, so entry 1 has id 9999 and time 1765670700, and the list runs from
// newest to oldest.
QByteArray page(Kind kind, int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        const int id = 10000 - i;
        QJsonObject e;
        if (kind == MessageViewController::System) {
            // Even entries get link and role 0, odd ones 1, so a page of 20 holds ten of each.
            e = QJsonObject{{"id", id}, {"content", QStringLiteral("春季健走大赛即将开始，请各位同事做好准备，点击查看比赛规则。")},
                            {"time", 1765674300 - i * 3600}, {"link", i % 2}, {"href", "http://127.0.0.1:1/m.html"},
                            {"icon", ""}, {"role", i % 2}};
        } else {
            e = QJsonObject{{"id", id}, {"icon", ""}, {"name", QStringLiteral("同事%1").arg(id)},
                            {"group_name", QStringLiteral("研发部")}, {"time", 1765674300 - i * 3600},
                            {"f_info", QStringLiteral("今天走了两万步")}, {"f_img", ""}, {"f_type", "1"},
                            {"f_id", 500 + i}, {"reply_uid", 1000 + i}};
            // Comments carry a text; the remaining kind carries p_type instead, cycling 0, 1, 2,
            // which gives 7, 7 and 6 entries on a page of 20.
            if (kind == MessageViewController::Comments)
                e.insert("content", QStringLiteral("走得真快，佩服！周末一起去爬山吧。"));
            else
                e.insert("p_type", i % 3);
        }
        list.append(e);
    }
    return QJsonDocument(QJsonObject{{"rule", 0}, {"msg", ""}, {"info", QJsonObject{{"next", "-1"}, {"list", list}}}})
        .toJson(QJsonDocument::Compact);
}

void replyToRecords(benchmark::State &state)
{
    // The three bodies are made before the loop, so the cost of generating JSON stays out of the
    // measured time.
    const QByteArray system = page(MessageViewController::System, 20);
    const QByteArray comments = page(MessageViewController::Comments, 20);
    const QByteArray likes = page(MessageViewController::Praise, 20);
    for (auto _ : state) {
        // Parsing sits inside the loop: an iteration pays for reading the JSON text as well as for
        // building the records.
        const auto a = messageRecords<MsgSystemModel>(*ReplyValue::parse(system));
        const auto b = messageRecords<MsgCommentModel>(*ReplyValue::parse(comments));
        const auto c = messageRecords<MsgGoodAtModel>(*ReplyValue::parse(likes));
        benchmark::DoNotOptimize(a.size() + b.size() + c.size());
    }
    // Three pages of 20. The reported time covers all 60 entries together, and this figure has to
    // follow the page sizes above.
    state.counters["entries"] = 60;
}
BENCHMARK(replyToRecords)->Unit(benchmark::kMicrosecond);

void tabSwitchToFirstFrame(benchmark::State &state)
{
    TestEnv env;
    TestService service;
    if (!service.start()) {
        // SkipWithError only marks the run as failed; the return is what leaves the function.
        state.SkipWithError("no test service");
        return;
    }
    setTestConfig(service.baseUrl());
    const QString funcs[] = {QStringLiteral("message1"), QStringLiteral("message2"), QStringLiteral("message3")};
    // The index serves both as position in funcs and as Kind value, so the order of the names has
    // to match the enum's values.
    for (int k = 0; k < 3; ++k)
        service.setReply(funcs[k], TestService::Reply::text(page(Kind(k), 500), "application/json"));
    auto member = std::make_shared<UserInfo>();
    member->setUserId(42);
    member->setVcode(QStringLiteral("tok"));
    AppDelegate::instance().setUserInfo(member);

    Window window;
    window.setScreenSize(QSize(375, 667));
    auto *centre = new MessageViewController;
    auto *nav = new NavigationController(new FQBaseViewController);
    nav->setNavigationBarHidden(true);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    nav->pushViewController(centre, false);
    // 1500 is three lists of 500; change it together with the count passed to page().
    const auto loaded = [centre] {
        return centre->systemArray().size() + centre->commentArray().size() + centre->goodAtArray().size() >= 1500;
    };
    // Both switches come before the wait, so that the timed loop starts with all three lists
    // filled and measures no loading.
    centre->switchTo(MessageViewController::Comments);
    centre->switchTo(MessageViewController::Praise);
    // qWaitFor keeps the event loop running while it polls, so replies can be handled on this
    // thread; it gives up after 20 s.
    if (!QTest::qWaitFor(loaded, 20000)) {
        state.SkipWithError("the lists did not load");
        return;
    }
    int next = 0;
    for (auto _ : state) {
        // The index runs 0, 1, 2, 0, so consecutive rounds always ask for a different page.
        centre->switchTo(Kind(next));
        centre->pager()->setContentOffset(centre->pager()->endOffset()); // at its end offset at once
        // grab() renders the window synchronously into a pixmap, which puts the painting inside
        // the iteration without waiting for a paint event.
        const QPixmap frame = window.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        next = (next + 1) % 3;
    }
    AppDelegate::instance().setUserInfo(nullptr);
}
BENCHMARK(tabSwitchToFirstFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qtbench::runWidgetBenchmarks(argc, argv);
}
