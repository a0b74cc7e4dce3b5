/*
 * Opens the FAQ list against a test service and checks the rows, the answer page, the loading view
 * and the ways a fetch can go wrong. Each list test hands the service a reply, opens the list, and
 * waits for questionsLoaded, which marks the end of a fetch whether it succeeded or failed. Only
 * then are the table's sections and rows compared with the file that was served. Further tests
 * cover a usual-problems page shown by a web engine double, and the two buttons that lead to a
 * call and to the feedback form.
 */
#include "me/faq/faqfile.h"
#include "me/faq/questioncells.h"
#include "me/faq/questiondetailviewcontroller.h"
#include "me/faq/questionviewcontroller.h"
#include "me/faq/usualproblemviewcontroller.h"
#include "me/feedback/feedbackviewcontroller.h"
#include "me/points/pointsfixture.h"
#include "platform/config.h"
#include "platform/system/systemservices.h"
#include "platform/ui/tableview.h"
#include "shell/account/screenfixture.h"
#include "support/stackedmarks.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/workprobe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>


using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a file from title and count pairs. A pair of "积分" and 1 gives the question "积分问题1" with
// the answer "积分答案1", and a count of 0 gives an empty content list. Titles must not contain marks
// like %1, because the second arg() would fill them in.
QByteArray faqFile(const QList<QPair<QString, int>> &sections)
{
    QJsonArray info;
    for (const auto &[title, count] : sections) {
        QJsonArray content;
        for (int i = 1; i <= count; ++i)
            content.append(QJsonObject{{"subTitle", u"%1问题%2"_s.arg(title).arg(i)}, {"desc", u"%1答案%2"_s.arg(title).arg(i)}});
        info.append(QJsonObject{{"title", title}, {"content", content}});
    }
    return QJsonDocument(QJsonObject{{"info", info}}).toJson();
}

} // namespace

/// The FAQ list: the file's sections as rows, the answer page, and every way the fetch fails.
class TestQuestionViewController : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;

    QuestionViewController *open(ScreenFixture &f, const TestService::Reply &reply, int timeoutMs = 60000)
    {
        // The reply is registered before the list exists, and the timeout is set before the list
        // goes on the stack, so that both are in place when the request leaves.
        f.service.setPathReply(FaqFile::path(), reply);
        auto *list = new QuestionViewController;
        list->setTransferTimeout(timeoutMs);
        f.openStack({list});
        return list;
    }

private Q_SLOTS:
    // Runs the deletions that popped or closed screens have queued, so none of them reaches into
    // the next test.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void rowsAndAnswers_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("320") << 320;
        QTest::newRow("375") << 375;
        QTest::newRow("414") << 414;
    }
    void rowsAndAnswers()
    {
        QFETCH(int, width);
        ScreenFixture f;
        QVERIFY(f.start());
        f.window.setScreenSize(QSize(width, 667));
        QuestionViewController *list = open(
            f, TestService::Reply::text(faqFile({{u"计步"_s, 3}, {u"空"_s, 0}, {u"积分"_s, 1}}), "application/json"));
        QVERIFY(f.loading());
        // The spy can be created after opening because the reply is delivered through the event
        // loop, which has not run since; the signal cannot have been missed.
        QSignalSpy loaded(list, &QuestionViewController::questionsLoaded);
        QVERIFY(loaded.wait(int(TestWait::kTimeout.count())));
        QVERIFY(!f.loading());
        QCOMPARE(f.service.requestsTo(FaqFile::path()).first().method, QByteArray("GET"));
        TableView *table = list->tableView();
        QCOMPARE(table->numberOfSections(), 3);
        // One title row plus three questions. Row 0 of a section is its title, so question n sits
        // in row n.
        QCOMPARE(table->numberOfRows(0), 4);
        QCOMPARE(table->numberOfRows(1), 1); // only its title row
        QCOMPARE(table->rectForRow({0, 0}).height(), 45);
        QCOMPARE(table->rectForRow({0, 1}).height(), 38);
        auto *title = qobject_cast<QuestionHeaderTableViewCell *>(table->cellForRow({0, 0}));
        QVERIFY(title);
        QCOMPARE(title->titleLabel()->text(), u"计步"_s);
        for (int row = 1; row <= 3; ++row) {
            auto *cell = qobject_cast<QuestionTableViewCell *>(table->cellForRow({0, row}));
            QVERIFY(cell);
            // Both %1 marks are filled by the single arg() call: row 2 must read "2.计步问题2".
            QCOMPARE(cell->nameLabel()->text(), u"%1.计步问题%1"_s.arg(row));
            // Only the section's last question has the long line.
            QCOMPARE(cell->longLineImage()->isVisibleTo(cell), row == 3);
            QCOMPARE(cell->lineImage()->isVisibleTo(cell), row != 3);
        }
        // The two buttons sit centred in their halves.
        auto *feedback = list->findChild<QWidget *>(u"feedContentBtn"_s);
        auto *phone = list->findChild<QWidget *>(u"telophoneBtn"_s);
        // Halves and quarters are rounded down as integers: at width 375 the centres are 93 and
        // 187 + 93 = 280.
        QCOMPARE(feedback->x() + feedback->width() / 2, width / 4);
        QCOMPARE(phone->x() + phone->width() / 2, width / 2 + width / 4);
        grabForEyes(&f.window, u"faq-%1"_s.arg(width));

        // A title row opens nothing; a question opens its answer, numbered as in the list.
        Q_EMIT table->didSelectRow({0, 0});
        QCOMPARE(f.top(), list);
        // Section 2 is "积分", since the empty section 1 still counts. Its row 1 is its only
        // question.
        Q_EMIT table->didSelectRow({2, 1});
        auto *answer = qobject_cast<QuestionDetailViewController *>(f.top());
        QVERIFY(answer);
        QCOMPARE(answer->titleStr(), u"1.积分问题1"_s);
        QCOMPARE(answer->textStr(), u"积分答案1"_s);
        grabForEyes(&f.window, u"faq-answer-%1"_s.arg(width));
    }

    void sampleFileOfStackedMarksIsShownCut()
    {
        // The sample file's first section with its title and first question as one letter
        // carrying 800,000 marks each (the file may not pass 4 MB, so the answer keeps its
        // text): the list and the answer page show them cut.
        ScreenFixture f;
        QVERIFY(f.start());
        f.window.setScreenSize(QSize(320, 568));
        QJsonObject file = StackedMarks::stackedFixture(u"../static/public/data/faq_ios.json"_s, 1);
        // toArray() and toObject() return copies, so each level is taken out, changed and written
        // back from the inside out; leaving out one of the write-backs would lose the new answer
        // text.
        QJsonArray info = file["info"].toArray();
        QCOMPARE(info.size(), 1);
        QJsonObject section = info.first().toObject();
        QJsonArray content = section["content"].toArray();
        QJsonObject question = content.first().toObject();
        question["desc"] = u"答案"_s;
        content[0] = question;
        section["content"] = content;
        info[0] = section;
        file["info"] = info;
        QuestionViewController *list =
            open(f, TestService::Reply::text(QJsonDocument(file).toJson(QJsonDocument::Compact), "application/json"));
        QSignalSpy loaded(list, &QuestionViewController::questionsLoaded);
        QVERIFY(loaded.wait(int(TestWait::kTimeout.count())));
        TableView *table = list->tableView();
        // The title and one question. Each of these two rows, and the answer page further down,
        // must show exactly one cut text.
        QCOMPARE(table->numberOfRows(0), 2);
        QCOMPARE(StackedMarks::shownCutTexts(table->cellForRow({0, 0})), 1);
        QCOMPARE(StackedMarks::shownCutTexts(table->cellForRow({0, 1})), 1);
        grabForEyes(&f.window, u"faq-stacked"_s);
        Q_EMIT table->didSelectRow({0, 1});
        auto *answer = qobject_cast<QuestionDetailViewController *>(f.top());
        QVERIFY(answer);
        // Gives the answer page a turn of the event loop before its texts are examined.
        QCoreApplication::processEvents();
        QCOMPARE(StackedMarks::shownCutTexts(answer), 1);
    }

    void badFiles_data()
    {
        QTest::addColumn<TestService::Reply>("reply");
        QTest::addColumn<int>("sections");
        QTest::newRow("an HTML page") << TestService::Reply::html() << 0;
        QTest::newRow("garbage") << TestService::Reply::garbage() << 0;
        QTest::newRow("404") << TestService::Reply::httpError(404) << 0;
        QTest::newRow("a dropped connection") << TestService::Reply::drop() << 0;
        QTest::newRow("info empty") << TestService::Reply::text(R"({"info":[]})", "application/json") << 0;
        QTest::newRow("info not a list") << TestService::Reply::text(R"({"info":"x"})", "application/json") << 0;
        QTest::newRow("info null") << TestService::Reply::text(R"({"info":null})", "application/json") << 0;
        // Entries of the wrong shape are skipped, the rest kept.
        QTest::newRow("wrong types inside")
            << TestService::Reply::text(R"({"info":[7,{"title":"A","content":[1,{"subTitle":"q","desc":"d"}]},
                                        {"title":5,"content":"none"}]})",
                                        "text/html")
            << 2;
    }
    void badFiles()
    {
        QFETCH(TestService::Reply, reply);
        QFETCH(int, sections);
        ScreenFixture f;
        QVERIFY(f.start());
        QuestionViewController *list = open(f, reply);
        QSignalSpy loaded(list, &QuestionViewController::questionsLoaded);
        // The signal has to come for failed fetches too; a list that stayed silent on an error
        // would end here after the timeout.
        QVERIFY(loaded.wait(int(TestWait::kTimeout.count())));
        QVERIFY(!f.loading());
        QCOMPARE(list->tableView()->numberOfSections(), sections);
        if (sections == 2) {
            QCOMPARE(list->tableView()->numberOfRows(0), 2);
            QCOMPARE(list->tableView()->numberOfRows(1), 1);
        }
    }

    // The file is read into rows off the UI thread, under the loading view.
    void rowsAreBuiltOffTheUiThread()
    {
        WorkProbe probe;
        // The hold is set before the list opens, so the work cannot slip past before the test
        // looks.
        probe.hold(QuestionViewController::kRowsLabel);
        ScreenFixture f;
        QVERIFY(f.start());
        QuestionViewController *list
            = open(f, TestService::Reply::text(faqFile({{u"计步"_s, 300}, {u"积分"_s, 200}}), "application/json"));
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        // While the worker is held the UI thread still handles its events, and the table must stay
        // empty under the loading view.
        QCoreApplication::processEvents();
        QCOMPARE(list->tableView()->numberOfSections(), 0);
        QVERIFY(f.loading());
        // The spy is in place before the worker is let go, so the signal that follows is caught.
        QSignalSpy loaded(list, &QuestionViewController::questionsLoaded);
        probe.release();
        QVERIFY(loaded.wait(int(TestWait::kTimeout.count())));
        // 200 questions and the title row.
        QCOMPARE(list->tableView()->numberOfRows(1), 201);
        QVERIFY(!f.loading());
        // The two counts belong together: the rows were built exactly once, and not a second time
        // on the UI thread.
        QCOMPARE(probe.offMain(FaqFile::kRowsBuiltLabel), 1);
        QCOMPARE(probe.onMain(FaqFile::kRowsBuiltLabel), 0);
    }

    void timeoutHidesTheLoadingView()
    {
        ScreenFixture f;
        QVERIFY(f.start());
        // The service never answers, so only the list's own limit of 300 ms can end the fetch.
        QuestionViewController *list = open(f, TestService::Reply::hang(), 300);
        QSignalSpy loaded(list, &QuestionViewController::questionsLoaded);
        QVERIFY(loaded.wait(int(TestWait::kTimeout.count())));
        QVERIFY(!f.loading());
        QCOMPARE(list->tableView()->numberOfSections(), 0);
    }

    void poppedBeforeTheFileArrives()
    {
        ScreenFixture f;
        QVERIFY(f.start());
        const QByteArray file = faqFile({{u"计步"_s, 2}});
        QPointer<QuestionViewController> list
            = open(f, TestService::Reply::text(file, "application/json").held());
        // The request must have reached the service before the pop; otherwise this would test a
        // fetch that never began.
        QTRY_COMPARE(f.service.requestsTo(FaqFile::path()).size(), 1);
        f.nav->popViewController(false);
        // A popped screen is deleted later, so the queue is run by hand; the weak pointer then
        // turns null and proves that the list is gone while its reply is still held.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!list);
        // The held reply is let go after its list has died, and must neither crash nor reach the
        // next one.
        f.service.sendDelayedNow();
        // A later screen, answered after the first file was served, takes only its own.
        QuestionViewController *next
            = open(f, TestService::Reply::text(file, "application/json").delayed(std::chrono::milliseconds(300)));
        QSignalSpy loaded(next, &QuestionViewController::questionsLoaded);
        QVERIFY(loaded.wait(int(TestWait::kTimeout.count())));
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(next->tableView()->numberOfSections(), 1);
    }

    void usualProblemsArticle()
    {
        PointsFixture f;
        QVERIFY(f.start(0));
        const QString address = f.service.baseUrl() + u"/usual-problems.html"_s;
        // The address is configured before the screen is made, so the page it asks for can be
        // compared exactly.
        Config::instance().setValue(u"help/usualProblemUrl"_s, address);
        f.open(new UsualProblemViewController);
        // Asked for behind the loading view, which goes once the page has loaded.
        QTRY_COMPARE(f.engine.loaded, QList<QUrl>{QUrl(address)});
        QCOMPARE(f.engine.loadingViewsAtLoad, QList<qsizetype>{1});
        // The engine here loads nothing by itself, so the test reports the end of the load and
        // thereby takes the loading view down.
        Q_EMIT f.engine.last->loadFinished(true);
        QVERIFY(LoadingView::onWindow().isEmpty());
        QCOMPARE(f.child<QLabel>("titleLabel")->text(), u"常见问题"_s);
    }

    void buttons_data()
    {
        QTest::addColumn<bool>("dialler");
        QTest::newRow("a dialler here") << true;
        // Nothing places calls: the member is told, with the number.
        QTest::newRow("no dialler") << false;
    }
    void buttons()
    {
        QFETCH(bool, dialler);
        ScreenFixture f;
        QVERIFY(f.start());
        RecordingSystemServices system;
        // Without a dialler only https is handled, so the call's scheme finds no taker and the
        // member gets the number in a toast.
        system.setHandledSchemes(dialler ? QStringList{u"telprompt"_s} : QStringList{u"https"_s});
        SystemServices::setInstance(&system);
        Config::instance().setValue(u"help/hotline"_s, u"4008001234"_s);
        open(f, TestService::Reply::text(faqFile({}), "application/json"));
        f.click("telophoneBtn");
        SystemServices::setInstance(nullptr);
        // The call goes out as one address with the hotline number behind the scheme; without a
        // dialler nothing may be opened at all.
        QCOMPARE(system.opened(), dialler ? QList<QUrl>{QUrl(u"telprompt:4008001234"_s)} : QList<QUrl>{});
        QCOMPARE(f.toast(), dialler ? QString() : u"本机无法拨打电话，请拨打 4008001234"_s);
        f.click("feedContentBtn");
        QVERIFY(qobject_cast<FeedBackViewController *>(f.top()));
    }
};

KORVANE_TEST_MAIN(TestQuestionViewController)
#include "tst_questionviewcontroller.moc"
