/*
 * Checks the field cipher and the password digest against known answers read from data files, then
 * checks how encryptPassword joins the two. Slots ending in _data fill a table, and Qt Test runs
 * the slot of the matching name once for each row. The cipher tests hand kTestFieldKey over
 * directly, while the password test stores it in the shared Config before its first call. Refusals
 * are told apart from results by a null string, not merely an empty one.
 */
#include "shell/client/fieldcipher.h"
#include "support/testconfig.h"
#include "support/testmain.h"

#include "platform/config.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QTest>

namespace {

// Rows of "<plain text as a JSON string>\t<expected>" made by data/make_vectors.sh.
QList<QPair<QString, QString>> readVectors(const QString &name)
{
    QList<QPair<QString, QString>> rows;
    QFile file(QStringLiteral(KORVANE_TEST_DATA "/") + name);
    // An unreadable file gives no rows, which the minimum row counts in the _data slots turn into
    // a failure.
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype tab = line.lastIndexOf('\t');
        if (tab < 0)
            continue;
        // QJsonDocument takes only an array or object at its top level, so the string is wrapped:
        // "abc" becomes ["abc"].
        const QJsonDocument doc = QJsonDocument::fromJson("[" + line.left(tab) + "]");
        rows.append({doc.array().at(0).toString(), QString::fromLatin1(line.mid(tab + 1))});
    }
    return rows;
}

} // namespace

class TestFieldCipher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cipherMatchesOpenssl_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("expected");
        const auto rows = readVectors(QStringLiteral("cipher_vectors.tsv"));
        QVERIFY(rows.size() >= 9);
        // Only the row's name is cut to 24 characters; the whole text still goes into the column.
        for (const auto &[plain, expected] : rows)
            QTest::newRow(qPrintable(QStringLiteral("openssl: \"%1\"").arg(plain.left(24)))) << plain << expected;
    }

    void cipherMatchesOpenssl()
    {
        QFETCH(QString, plain);
        QFETCH(QString, expected);
        const QString cipher = AES256EncryptWithKey(plain, kTestFieldKey);
        QCOMPARE(cipher, expected);
        // Whole blocks: PKCS#7 always pads, so 16 bytes of text take two blocks.
        QCOMPARE(cipher.size() % 32, 0);
        // The length follows the UTF-8 bytes, not the QString's units, with two hex digits for
        // each byte: 15 bytes give 32 digits, 16 give 64.
        QCOMPARE(cipher.size(), (plain.toUtf8().size() / 16 + 1) * 32);
        QCOMPARE(decipherField(cipher), plain);
    }

    void keyOfAnyOtherLengthIsRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << QString();
        QTest::newRow("31 characters") << kTestFieldKey.left(31);
        QTest::newRow("33 characters") << kTestFieldKey + QLatin1Char('0');
        // 32 characters but 34 bytes of UTF-8: the key is bytes, never cut to fit.
        QTest::newRow("32 characters, not ASCII") << kTestFieldKey.left(31) + QStringLiteral("密");
    }

    void keyOfAnyOtherLengthIsRefused()
    {
        QFETCH(QString, key);
        // An announced message that never comes fails the test, so this also proves that the
        // refusal is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("field cipher refused")));
        QVERIFY(AES256EncryptWithKey(QStringLiteral("13800138000"), key).isNull());
    }

    void refusalNeverLogsTheKey()
    {
        // Static because a message handler is a plain function pointer, so the lambda can't
        // capture a local.
        static QStringList messages;
        QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &msg) { messages.append(msg); });
        // This key has 18 characters, so it is refused for its length and a warning follows.
        AES256EncryptWithKey(QStringLiteral("x"), QStringLiteral("SECRETKEYSECRETKEY"));
        // Put back before the checks, since a failing check returns at once and would leave the
        // handler installed.
        qInstallMessageHandler(previous);
        QCOMPARE(messages.size(), 1);
        QVERIFY(!messages.first().contains(QStringLiteral("SECRET")));
    }

    void digestMatchesMd5sum_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("expected");
        const auto rows = readVectors(QStringLiteral("digest_vectors.tsv"));
        QVERIFY(rows.size() >= 6);
        for (const auto &[plain, expected] : rows)
            QTest::newRow(qPrintable(QStringLiteral("md5sum: \"%1\"").arg(plain))) << plain << expected;
    }

    void digestMatchesMd5sum()
    {
        QFETCH(QString, plain);
        QFETCH(QString, expected);
        QCOMPARE(passwordDigest(plain), expected);
    }

    void digestOfNothingIsNothing()
    {
        // Null and empty both give null, not the MD5 of zero bytes.
        QVERIFY(passwordDigest(QString()).isNull());
        QVERIFY(passwordDigest(QStringLiteral("")).isNull());
        // The digest stops at the first zero byte, as the service's does.
        QCOMPARE(passwordDigest(QStringLiteral("abc") + QChar(0) + QStringLiteral("def")),
                 QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    }

    void passwordTravelsAsEncipheredDigest()
    {
        Config::instance().setValue(QStringLiteral("cipher/fieldKey"), kTestFieldKey);
        const QString field = encryptPassword(QStringLiteral("123456"));
        // Upper-case cipher digits over the lower-case digest.
        QCOMPARE(field, field.toUpper());
        QCOMPARE(decipherField(field), QStringLiteral("e10adc3949ba59abbe56e057f20f883e"));
        // The same password gives the same field again, so nothing random enters the result.
        QCOMPARE(encryptPassword(QStringLiteral("123456")), field);
        QVERIFY(encryptPassword(QString()).isNull());
    }
};

KORVANE_TEST_GUILESS_MAIN(TestFieldCipher)
#include "tst_fieldcipher.moc"
