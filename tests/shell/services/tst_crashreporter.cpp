/*
 * Lets a second process of this same program crash and checks the report it leaves, then checks
 * how a report is uploaded and when its file is deleted. runChild() starts the executable with
 * "crash-child" as first argument, main() passes that process on to crashChild(), and the parent
 * reads the report from the data root both share. The upload tests post to m_service through
 * m_manager and look at the request received and at whether the file is still there.
 */
#include "shell/services/crashreporter.h"

#include "support/hostilefile.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testservice.h"

#include "shell/app/appdelegate.h"
#include "shell/client/httpclient.h"
#include "shell/models/userinfo.h"

#include "platform/datapaths.h"
#include "platform/documents.h"
#include "support/manualclock.h"
#include "platform/web/webaccess.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <sys/mman.h>
#include <stdexcept>

namespace {

// These values make up the header that childCrashLeavesReport() expects, "__2.3.1__42__张三__Linux
// PC__6.1" after the date, so the two have to change together.
CrashReporter::Context childContext()
{
    return {QStringLiteral("2.3.1"), 42, QStringLiteral("张三"), QStringLiteral("Linux PC"), QStringLiteral("6.1")};
}

// The child: installs the reporter in the given data root, then dies the given way.
[[noreturn]] void crashChild(const QByteArray &how, const QString &root)
{
    // The child has to work in the parent's data root, or runChild() would look for the report in
    // the wrong place.
    DataPaths::setRoot(root);
    if (how == "member-signal") {
        // The app's own wiring: installed while nobody is signed in, then a member signs in.
        QCoreApplication::setApplicationVersion(QStringLiteral("3.0"));
        AppDelegate::instance().setUserInfo(nullptr);
        AppDelegate::instance().installUncaughtExceptionHandler();
        auto member = std::make_shared<UserInfo>();
        member->setUserId(99);
        member->setUserName(QStringLiteral("李四"));
        AppDelegate::instance().setUserInfo(member);
        // The launch names the device only after the handler is in.
        AppDelegate::instance().setIphoneType(QStringLiteral("Linux PC"));
        std::raise(SIGSEGV);
    }
    CrashReporter::install(childContext);
    // Nothing up to main() catches this, so it ends in std::terminate with the exception still
    // current, and the report can name its type and text.
    if (how == "exception")
        throw std::runtime_error("boom \"quoted\"");
    // No exception is in flight here, so the report is expected to give std::terminate as the type
    // and an empty reason.
    if (how == "terminate")
        std::terminate();
    if (how == "abort")
        std::abort();
    if (how == "segv")
        std::raise(SIGSEGV);
    if (how == "badwrite") {
        // A real fault: a write to a page that may not be touched.
        void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int *>(page) = 1;
    }
    // Reached for an unknown name or when the crash did not happen. The normal exit makes
    // runChild() answer "child did not crash".
    std::exit(3);
}

} // namespace

class TestCrashReporter : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;
    TestService m_service;
    WebAccess m_manager;
    const QString m_crashPath = QStringLiteral("/api/mobile/crash_ios.php");

    // The wait takes HTTPClient children of m_manager as the sign of a request under way. An
    // upload that starts none ends it at once, which nothingToSend() needs.
    void uploadAndSettle()
    {
        CrashReporter::uploadCrashLog(&m_manager);
        QTRY_VERIFY(m_manager.findChildren<HTTPClient *>().isEmpty());
    }

    // Returns the report's content text or, on failure, a sentence with the cause. The callers
    // compare or search the text, so a failed check that prints it shows what went wrong in the
    // child.
    QString runChild(const QByteArray &how)
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("crash-child"), QString::fromLatin1(how), m_env.root()});
        child.waitForFinished(30000);
        // Death by a signal counts as CrashExit; leaving with an exit code, the 3 of crashChild()
        // included, does not.
        if (child.exitStatus() != QProcess::CrashExit)
            return QStringLiteral("child did not crash: ") + QString::fromLocal8Bit(child.readAllStandardError());
        const auto data = Documents::read(CrashReporter::fileName());
        if (!data)
            return QStringLiteral("no report");
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(*data, &error);
        // Parsing the whole file also proves that a report written while the process was dying is
        // complete.
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return QStringLiteral("not JSON: ") + QString::fromUtf8(*data);
        return doc.object().value(QStringLiteral("content")).toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The service has to run before its address is handed to the configuration that the
        // uploads go by.
        QVERIFY(m_service.start());
        setTestConfig(m_service.baseUrl());
    }
    void init()
    {
        // A report left by the row before would otherwise be read or posted as this row's own.
        m_env.resetData();
        m_service.clearRequests();
    }

    void childCrashLeavesReport_data()
    {
        QTest::addColumn<QByteArray>("how");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("reason");
        // The quotes in the text have to survive being written as JSON and read back.
        QTest::newRow("uncaught exception") << QByteArray("exception") << "std::runtime_error" << "boom \"quoted\"";
        QTest::newRow("std::terminate") << QByteArray("terminate") << "std::terminate" << "";
        // The reason spells out the signal's number, which on Linux is 6 for SIGABRT and 11 for
        // SIGSEGV.
        QTest::newRow("abort") << QByteArray("abort") << "SIGABRT" << "signal 6";
        QTest::newRow("raised SIGSEGV") << QByteArray("segv") << "SIGSEGV" << "signal 11";
        QTest::newRow("write to a forbidden page") << QByteArray("badwrite") << "SIGSEGV" << "signal 11";
    }
    void childCrashLeavesReport()
    {
        QFETCH(QByteArray, how);
        QFETCH(QString, type);
        QFETCH(QString, reason);
        const QString content = runChild(how);
        // Everything up to the first stack line is compared exactly. The frames themselves change
        // with each build, so after this only the closing bracket is checked.
        const QString head = QStringLiteral("iOS__") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                             + QStringLiteral("__2.3.1__42__张三__Linux PC__6.1\n__exception type:") + type
                             + QStringLiteral("\n__crash reason:") + reason + QStringLiteral("\n__stack info:(\n    ");
        QVERIFY2(content.startsWith(head), qPrintable(content));
        QVERIFY2(content.endsWith(QStringLiteral("\n)")), qPrintable(content));
        // The report is first written under the name with ".crash" added, and that file has to be
        // gone once the report is in place.
        QVERIFY(!QFile::exists(Documents::path(CrashReporter::fileName()) + QStringLiteral(".crash")));
    }

    // Links planted in place of the report and of its temporary file are replaced by
    // the report, never written through.
    void plantedLinksAreNotWrittenThrough_data()
    {
        QTest::addColumn<QByteArray>("how");
        QTest::addColumn<QString>("type");
        QTest::newRow("uncaught exception") << QByteArray("exception") << "std::runtime_error";
        QTest::newRow("raised SIGSEGV") << QByteArray("segv") << "SIGSEGV";
    }
    void plantedLinksAreNotWrittenThrough()
    {
        QFETCH(QByteArray, how);
        QFETCH(QString, type);
        const QString target = m_env.root() + QStringLiteral("/elsewhere.txt");
        const QString path = Documents::path(CrashReporter::fileName());
        // The temporary name and the final name both lead to the same target, so a write that
        // followed either link would change the target's bytes.
        QVERIFY(HostileFile::plant(HostileFile::Kind::LinkToFile, path + QStringLiteral(".crash"), target));
        QVERIFY(QFile::link(target, path));
        const QString content = runChild(how);
        QVERIFY2(content.contains(QStringLiteral("__exception type:") + type), qPrintable(content));
        // A good report alone proves little, since reading through a link would return it too. The
        // unchanged target shows that neither link was followed.
        QCOMPARE(*Documents::readFile(target), HostileFile::targetBytes());
    }

    void signalReportNamesTheMemberSignedInLater()
    {
        const QString content = runChild("member-signal");
        // The child sets the member and the device after installing the handler, so a context
        // frozen at installation would show neither 99 nor the device name.
        QVERIFY2(content.contains(QStringLiteral("__3.0__99__李四__Linux PC__")), qPrintable(content));
        QVERIFY(content.contains(QStringLiteral("\n__exception type:SIGSEGV\n")));
    }

    void secondCrashReplacesFirst()
    {
        QVERIFY(runChild("exception").contains(QStringLiteral("std::runtime_error")));
        // The data is not reset between the two children, so the second one meets the file of the
        // first.
        const QString second = runChild("segv");
        QVERIFY(second.contains(QStringLiteral("SIGSEGV")));
        // Leftovers behind a shorter second report would already fail in runChild(), which accepts
        // the file only if it parses as one JSON object.
        QVERIFY(!second.contains(QStringLiteral("runtime_error")));
    }

    void nextStartPostsAndDeletesOnConfirmation_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("deleted");
        // A msg of 1, as number or as text, confirms the upload. After each of the other answers
        // the file has to stay, so that the report is not lost.
        QTest::newRow("msg number 1") << QByteArray(R"({"msg":1})") << true;
        QTest::newRow("msg text 1") << QByteArray(R"({"msg":"1"})") << true;
        QTest::newRow("msg 0") << QByteArray(R"({"msg":0})") << false;
        QTest::newRow("msg other text") << QByteArray(R"({"msg":"上传失败"})") << false;
        QTest::newRow("no msg") << QByteArray(R"({"code":1})") << false;
        QTest::newRow("msg null") << QByteArray(R"({"msg":null})") << false;
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << false;
        QTest::newRow("JSON array") << QByteArray("[1]") << false;
        // "500" and "drop" are not bodies: the test turns them into an HTTP error and a closed
        // connection.
        QTest::newRow("HTTP 500") << QByteArray("500") << false;
        QTest::newRow("dropped connection") << QByteArray("drop") << false;
    }
    void nextStartPostsAndDeletesOnConfirmation()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, deleted);
        if (reply == "500")
            m_service.setPathReply(m_crashPath, TestService::Reply::httpError(500));
        else if (reply == "drop")
            m_service.setPathReply(m_crashPath, TestService::Reply::drop());
        else
            m_service.setPathReply(m_crashPath, TestService::Reply::text(reply, "application/json"));

        // The report comes from a real crash, so the posted text is compared with what a dying
        // process wrote and not with a prepared file.
        const QString content = runChild("exception");
        QVERIFY(content.startsWith(QStringLiteral("iOS__")));
        uploadAndSettle();

        // Once, a connection closed unanswered included.
        QCOMPARE(m_service.requests().size(), 1);
        const TestService::Request request = m_service.requests().constLast();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, m_crashPath);
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.fieldNames(), QStringList{QStringLiteral("content")});
        // The form field carries the text taken out of the JSON file, not the bytes of the file.
        QCOMPARE(request.field(QStringLiteral("content")), content);
        QCOMPARE(Documents::exists(CrashReporter::fileName()), !deleted);
    }

    void nothingToSend_data()
    {
        QTest::addColumn<QByteArray>("file"); // null: no file
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("{\"content\": \"iOS__trunc");
        QTest::newRow("JSON without content") << QByteArray(R"({"other":"x"})");
        QTest::newRow("content not a text") << QByteArray(R"({"content":12})");
        QTest::newRow("JSON array") << QByteArray(R"(["iOS__"])");
    }
    void nothingToSend()
    {
        QFETCH(QByteArray, file);
        // The service would confirm any upload, so the empty request list checked below is what
        // shows that the file was deleted without being sent.
        m_service.setPathReply(m_crashPath, TestService::Reply::text(R"({"msg":1})", "application/json"));
        if (!file.isNull())
            QVERIFY(Documents::write(CrashReporter::fileName(), file));
        uploadAndSettle();
        QVERIFY(m_service.requests().isEmpty());
        // A file without usable text is deleted too, or it would be found again at each start.
        QVERIFY(!Documents::exists(CrashReporter::fileName()));
    }

    void testUploadSendsJsonAndKeepsTheFile()
    {
        m_service.setPathReply(m_crashPath, TestService::Reply::text(R"({"msg":1})", "application/json"));
        QVERIFY(Documents::write(CrashReporter::fileName(), CrashReporter::reportFile(QStringLiteral("iOS__old"))));
        // Late evening in UTC is already the next day on the device.
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 13), QTime(20, 0), Qt::UTC), QTimeZone("Asia/Shanghai"));
        CrashReporter::testUploadCrashLog(&m_manager);
        QTRY_VERIFY(m_manager.findChildren<HTTPClient *>().isEmpty());
        QCOMPARE(m_service.requests().size(), 1);
        // This call posts a JSON object, while uploadCrashLog() posts a form field.
        const QJsonObject body = QJsonDocument::fromJson(m_service.requests().constFirst().body).object();
        // 20:00 UTC on the 13th is 04:00 on the 14th at UTC+8, so the date has to be taken in the
        // device's time zone.
        QVERIFY(body.value(QStringLiteral("content")).toString().startsWith(QStringLiteral("iOS__2026-12-14__")));
        QVERIFY(body.value(QStringLiteral("content")).toString().endsWith(
            QStringLiteral("\n__exception type:\n__crash reason:\n__stack info:")));
        // The same reply makes uploadCrashLog() delete the file; the test upload has to leave a
        // waiting report alone.
        QVERIFY(Documents::exists(CrashReporter::fileName()));
    }

    void reportOfNobody()
    {
        const QString text = CrashReporter::reportText({QStringLiteral("1.0"), 0, {}, QStringLiteral("PC"), QStringLiteral("6")},
                                                       QDate(2026, 12, 14), QStringLiteral("X"), {}, {});
        // The id 0 is printed, while the empty name leaves nothing between its separators, hence
        // the four underscores in "__0____PC__". An empty stack likewise leaves its label with
        // nothing after it, without the brackets a crash report has.
        QCOMPARE(text, QStringLiteral("iOS__2026-12-14__1.0__0____PC__6\n__exception type:X\n__crash reason:\n__stack info:"));
        const QJsonDocument doc = QJsonDocument::fromJson(CrashReporter::reportFile(text));
        QCOMPARE(doc.object().value(QStringLiteral("content")).toString(), text);
    }
};

int main(int argc, char **argv)
{
    // The child's arguments are the marker, the way to die and the data root, which makes argc 4
    // with the program name. They are looked at before QTest sees them, as it would take the
    // marker for the name of a test function. crashChild() does not return, so no test runs in the
    // child.
    if (argc == 4 && qstrcmp(argv[1], "crash-child") == 0)
        crashChild(argv[2], QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    TestCrashReporter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashreporter.moc"
