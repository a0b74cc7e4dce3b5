/*
 * Drives a NotificationCenter through registration, posting and removal, with handlers that record
 * what they hear in locals captured by reference. Each test makes its own center, so no
 * registration carries over. A post on the test's own thread is finished when post() returns, so
 * the record is checked at once; the last test posts from a worker and must let the event loop run
 * first. Several handlers change the center while it is posting, which fixes how a running post
 * treats removals and additions.
 */
#include "platform/notificationcenter.h"
#include "support/testmain.h"

#include <QTest>
#include <QThread>

#include <memory>

class TestNotificationCenter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deliversInOrderWithObjectAndDetails()
    {
        NotificationCenter center;
        QObject a, b;
        QStringList seen;
        // b registers first though a is declared first, so the expected order can follow
        // registration alone. The recorded text carries the object and the value under k, which
        // gives b:obj:v.
        center.addObserver(&b, QStringLiteral("n"), [&](const Notification &n) {
            seen << QStringLiteral("b:%1:%2").arg(n.object.toString(), n.userInfo.value(QStringLiteral("k")).toString());
        });
        center.addObserver(&a, QStringLiteral("n"), [&](const Notification &) { seen << QStringLiteral("a"); });
        center.addObserver(&a, QStringLiteral("other"), [&](const Notification &) { seen << QStringLiteral("other"); });
        center.post(QStringLiteral("n"), QStringLiteral("obj"), {{QStringLiteral("k"), QStringLiteral("v")}});
        QCOMPARE(seen, QStringList({QStringLiteral("b:obj:v"), QStringLiteral("a")}));
    }

    void observationEndsWithTheObserver()
    {
        NotificationCenter center;
        int calls = 0;
        auto observer = std::make_unique<QObject>();
        center.addObserver(observer.get(), QStringLiteral("n"), [&](const Notification &) { ++calls; });
        QCOMPARE(center.observerCount(QStringLiteral("n")), 1);
        // Destroying the observer is all that ends the observation, with no removeObserver() call.
        // The count must drop at once, before a post could sweep out dead entries.
        observer.reset();
        QCOMPARE(center.observerCount(QStringLiteral("n")), 0);
        center.post(QStringLiteral("n"));
        QCOMPARE(calls, 0);
        // A null observer is taken without harm, but its handler must not run: calls stays 0.
        center.addObserver(nullptr, QStringLiteral("n"), [&](const Notification &) { ++calls; });
        center.post(QStringLiteral("n"));
        QCOMPARE(calls, 0);
    }

    void removeObserverByName()
    {
        NotificationCenter center;
        QObject a;
        int n = 0, m = 0;
        center.addObserver(&a, QStringLiteral("n"), [&](const Notification &) { ++n; });
        center.addObserver(&a, QStringLiteral("m"), [&](const Notification &) { ++m; });
        // With a name, removal ends that one observation and leaves m in place; the call without a
        // name further down ends what remains for the object.
        center.removeObserver(&a, QStringLiteral("n"));
        center.post(QStringLiteral("n"));
        center.post(QStringLiteral("m"));
        QCOMPARE(n, 0);
        QCOMPARE(m, 1);
        center.removeObserver(&a);
        center.post(QStringLiteral("m"));
        QCOMPARE(m, 1);
    }

    void removalDuringPost()
    {
        NotificationCenter center;
        QObject first, second, third;
        QStringList seen;
        // The first observer removes itself and the second; the third still hears this post.
        center.addObserver(&first, QStringLiteral("n"), [&](const Notification &) {
            seen << QStringLiteral("first");
            center.removeObserver(&first);
            center.removeObserver(&second);
        });
        center.addObserver(&second, QStringLiteral("n"), [&](const Notification &) { seen << QStringLiteral("second"); });
        center.addObserver(&third, QStringLiteral("n"), [&](const Notification &) { seen << QStringLiteral("third"); });
        center.post(QStringLiteral("n"));
        QCOMPARE(seen, QStringList({QStringLiteral("first"), QStringLiteral("third")}));
        seen.clear();
        // The second post shows that both removals lasted, and that the third was neither skipped
        // nor dropped by them.
        center.post(QStringLiteral("n"));
        QCOMPARE(seen, QStringList{QStringLiteral("third")});
    }

    void observerDestroyedDuringPost()
    {
        NotificationCenter center;
        auto doomed = std::make_unique<QObject>();
        QObject killer;
        int doomedCalls = 0;
        // The killer registers first, so it runs before the doomed observer's turn comes. The post
        // then has to notice that the next observer is gone instead of calling its handler.
        center.addObserver(&killer, QStringLiteral("n"), [&](const Notification &) { doomed.reset(); });
        center.addObserver(doomed.get(), QStringLiteral("n"), [&](const Notification &) { ++doomedCalls; });
        center.post(QStringLiteral("n"));
        QCOMPARE(doomedCalls, 0);
    }

    void additionsDuringPostWaitForTheNextOne()
    {
        NotificationCenter center;
        QObject a, b;
        int late = 0;
        center.addObserver(&a, QStringLiteral("n"), [&](const Notification &) {
            center.addObserver(&b, QStringLiteral("n"), [&](const Notification &) { ++late; });
            // Many new names while a post runs must not disturb it.
            for (int i = 0; i < 100; ++i)
                center.addObserver(&b, QStringLiteral("x%1").arg(i), [](const Notification &) {});
        });
        center.post(QStringLiteral("n"));
        QCOMPARE(late, 0);
        // Without this, a's handler would run again in the second post and register b once more.
        // As it stands, late is exactly 1, from the single registration made during the first
        // post.
        center.removeObserver(&a);
        center.post(QStringLiteral("n"));
        QCOMPARE(late, 1);
    }

    void nestedPostOfTheSameName()
    {
        NotificationCenter center;
        QObject a, b;
        QStringList seen;
        int depth = 0;
        center.addObserver(&a, QStringLiteral("n"), [&](const Notification &n) {
            seen << QStringLiteral("a%1").arg(n.object.toInt());
            // Only the first call posts again, or the handler would recurse without end. The inner
            // post runs to its end inside the outer one: a hears 1 and posts 2, a and b hear 2,
            // and only then does b hear 1.
            if (depth++ == 0)
                center.post(QStringLiteral("n"), 2);
        });
        center.addObserver(&b, QStringLiteral("n"), [&](const Notification &n) { seen << QStringLiteral("b%1").arg(n.object.toInt()); });
        center.post(QStringLiteral("n"), 1);
        QCOMPARE(seen, QStringList({QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("b2"), QStringLiteral("b1")}));
    }

    void handlerSurvivesItsOwnRemoval()
    {
        NotificationCenter center;
        QObject a;
        QString captured = QStringLiteral("still here");
        QString seen;
        // The text is captured by value and so lives inside the handler itself. Reading it after
        // the removal works only if the center keeps the running handler alive until it returns.
        center.addObserver(&a, QStringLiteral("n"), [&center, &a, &seen, captured](const Notification &) {
            center.removeObserver(&a); // drops the stored handler while it runs
            seen = captured;
        });
        center.post(QStringLiteral("n"));
        QCOMPARE(seen, captured);
    }

    // A worker that meets a notification's cause (a reply's status read where its rows are
    // built) posts it there: the observers still hear it on the UI thread, as a later event.
    void aPostFromAnotherThreadIsDeliveredOnTheUiThread()
    {
        NotificationCenter center;
        QObject a;
        QThread *heardOn = nullptr;
        QString object;
        center.addObserver(&a, QStringLiteral("n"), [&](const Notification &n) {
            heardOn = QThread::currentThread();
            object = n.object.toString();
        });
        std::unique_ptr<QThread> worker(QThread::create([&center] { center.post(QStringLiteral("n"), QStringLiteral("obj")); }));
        worker->start();
        // The worker uses center by reference, so it must have finished before center goes out of
        // scope.
        QVERIFY(worker->wait());
        // This thread has processed no events since the post, so a handler that had already run
        // would have run on the worker. The wait below runs the event loop until the delivery
        // arrives.
        QVERIFY(!heardOn);
        QTRY_COMPARE(heardOn, QThread::currentThread());
        QCOMPARE(object, QStringLiteral("obj"));
    }
};

KORVANE_TEST_GUILESS_MAIN(TestNotificationCenter)
#include "tst_notificationcenter.moc"
