#include "shell/client/fieldcipher.h"
#include "support/testconfig.h"
#include "support/testservice.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

/// The dev service program as scripts/run starts it, with its own fixtures: what a
/// newcomer meets when signing in and opening the privacy page.
class TestDevService : public QObject
{
    Q_OBJECT
private:
    QProcess m_service;
    QString m_baseUrl;
    QNetworkAccessManager m_network;

    /// Sends @p request (with @p body: a POST) and gives back its status and body.
    QPair<int, QByteArray> fetch(const QNetworkRequest &request, const QByteArray &body = {})
    {
        QNetworkReply *reply = body.isNull() ? m_network.get(request) : m_network.post(request, body);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(10000))
            return {-1, {}};
        reply->deleteLater();
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }

    QJsonObject login(const QString &name, const QString &password)
    {
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("func"), QStringLiteral("login"));
        form.addQueryItem(QStringLiteral("username"), AES256EncryptWithKey(name, kTestFieldKey));
        form.addQueryItem(QStringLiteral("password"), AES256EncryptWithKey(passwordDigest(password), kTestFieldKey));
        QNetworkRequest request(QUrl(m_baseUrl + QLatin1String(TestService::kEndpointPath)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        const auto [status, body] = fetch(request, form.query(QUrl::FullyEncoded).toUtf8());
        return status == 200 ? QJsonDocument::fromJson(body).object() : QJsonObject();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_service.start(QStringLiteral(KORVANE_DEVSERVICE), {QStringLiteral("--field-key"), kTestFieldKey});
        QVERIFY(m_service.waitForStarted());
        const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
        QTRY_VERIFY_WITH_TIMEOUT(listening.match(QString::fromUtf8(m_service.peek(4096))).hasMatch(), 10000);
        m_baseUrl = listening.match(QString::fromUtf8(m_service.readAllStandardOutput())).captured(1);
    }
    void cleanupTestCase()
    {
        m_service.terminate();
        m_service.waitForFinished();
    }

    void anyPasswordSignsInButTheDocumentedWrongOne_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("any password") << "123456" << true;
        QTest::newRow("another") << "wrong-password2" << true;
        QTest::newRow("the documented wrong password") << "wrong-password" << false;
    }
    void anyPasswordSignsInButTheDocumentedWrongOne()
    {
        QFETCH(QString, password);
        QFETCH(bool, signedIn);
        const QJsonObject reply = login(QStringLiteral("demo"), password);
        QVERIFY(!reply.isEmpty());
        if (signedIn) {
            QVERIFY(!reply.contains(QStringLiteral("code")));
            QCOMPARE(reply.value(QStringLiteral("rule")).toInt(), 0);
            QVERIFY(!reply.value(QStringLiteral("info")).toObject().value(QStringLiteral("vcode1")).toString().isEmpty());
        } else {
            QCOMPARE(reply.value(QStringLiteral("code")).toInt(-1), 0);
            QCOMPARE(reply.value(QStringLiteral("msg")).toString(), QStringLiteral("用户名或密码错误"));
        }
    }

    void competitionTimesFollowTheClock()
    {
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("func"), QStringLiteral("match_list"));
        QNetworkRequest request(QUrl(m_baseUrl + QLatin1String(TestService::kEndpointPath)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const auto [status, body] = fetch(request, form.query(QUrl::FullyEncoded).toUtf8());
        QCOMPARE(status, 200);
        const QJsonArray info = QJsonDocument::fromJson(body).object().value(QStringLiteral("info")).toArray();
        QVERIFY(info.size() >= 10);
        bool absoluteLogo = false;
        for (const QJsonValue &entry : info) {
            const QJsonObject match = entry.toObject();
            // Times are numbers around now: a fixture written once stays current.
            QVERIFY(match.value(QStringLiteral("start_time")).isDouble());
            QVERIFY(std::abs(match.value(QStringLiteral("end_time")).toInteger() - before) < 400 * 86400);
            absoluteLogo = absoluteLogo || match.value(QStringLiteral("icon")).toString().startsWith(m_baseUrl);
        }
        QVERIFY(absoluteLogo);
        const auto [mapStatus, page] = fetch(QNetworkRequest(QUrl(m_baseUrl + QStringLiteral("/match.php?user_id=57"))));
        QCOMPARE(mapStatus, 200);
        QVERIFY(page.contains("<html"));
    }

    void historyRepliesAnswerForTheDayOrMonthAsked()
    {
        const auto ask = [this](const QString &func, const QString &field, const QString &value) {
            QUrlQuery form;
            form.addQueryItem(QStringLiteral("func"), func);
            form.addQueryItem(field, value);
            QNetworkRequest request(QUrl(m_baseUrl + QLatin1String(TestService::kEndpointPath)));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
            return QJsonDocument::fromJson(fetch(request, form.query(QUrl::FullyEncoded).toUtf8()).second)
                .object()
                .value(QStringLiteral("info"))
                .toObject();
        };
        const QJsonObject day = ask(QStringLiteral("calendar_day"), QStringLiteral("day"), QStringLiteral("2024-02-10"));
        const QJsonObject hours = day.value(QStringLiteral("hours")).toObject();
        QVERIFY(hours.size() > 10);
        qint64 sum = 0;
        for (const QJsonValue &steps : hours)
            sum += steps.toInteger();
        QCOMPARE(day.value(QStringLiteral("pace")).toString(), QString::number(sum));
        QVERIFY(day.value(QStringLiteral("ds")).toString().startsWith(QStringLiteral("ZRT")));
        // Another day has other steps.
        const QJsonObject next = ask(QStringLiteral("calendar_day"), QStringLiteral("day"), QStringLiteral("2024-02-11"));
        QVERIFY(next.value(QStringLiteral("pace")) != day.value(QStringLiteral("pace")));

        // A leap February: its 29 days, keyed by date.
        const QJsonObject month = ask(QStringLiteral("calendar_month"), QStringLiteral("month"), QStringLiteral("2024-02"));
        const QStringList keys = month.value(QStringLiteral("days")).toObject().keys();
        QCOMPARE(keys.size(), 29);
        QCOMPARE(keys.first(), QStringLiteral("2024-02-01"));
        QCOMPARE(keys.last(), QStringLiteral("2024-02-29"));
        // A month still to come has no steps yet.
        QVERIFY(ask(QStringLiteral("calendar_month"), QStringLiteral("month"), QStringLiteral("2999-01"))
                    .value(QStringLiteral("days")).toObject().isEmpty());
    }

    void privacyPageIsAPage()
    {
        const auto [status, body] = fetch(QNetworkRequest(QUrl(m_baseUrl + QStringLiteral("/service.html"))));
        QCOMPARE(status, 200);
        const QString page = QString::fromUtf8(body);
        QVERIFY(page.contains(QStringLiteral("<html")));
        QVERIFY(page.contains(QStringLiteral("用户隐私协议")));
    }
};

QTEST_GUILESS_MAIN(TestDevService)
#include "tst_devservice.moc"
