/*
 * Exercises SecretStore and Device with a fresh TestEnv in each test, reading or writing the
 * store's file directly where its content matters. A password can be checked but not read back, a
 * secret can be read back, and neither kind of entry answers for the other. Damaged content must
 * act like an empty store that can still be written. The device identifier stays the same between
 * calls and changes with the data folder.
 */
#include "platform/datapaths.h"
#include "platform/device.h"
#include "platform/secretstore.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

class TestSecretStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void passwordIsKeptOnlyAsSaltedDigest()
    {
        TestEnv env;
        const QString service = QStringLiteral("com.tessaly.korvane.password");
        const QString typed = QStringLiteral("abc123XYZ");
        QVERIFY(!SecretStore::hasPassword(service));
        QVERIFY(!SecretStore::verifyPassword(service, typed));
        QVERIFY(SecretStore::setPassword(service, typed));

        QFile file(SecretStore::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray raw = file.readAll();
        QVERIFY(!raw.contains(typed.toUtf8()));
        // The mask keeps the read and write bits of group and others, and what is left of the
        // permissions must be empty.
        QCOMPARE(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());

        QVERIFY(SecretStore::verifyPassword(service, typed));
        // Differs from the right password only in the case of its last letter.
        QVERIFY(!SecretStore::verifyPassword(service, QStringLiteral("abc123XYz")));
        QVERIFY(!SecretStore::verifyPassword(service, QString()));

        // The same password twice gets a fresh salt, so the stored digests differ.
        QVERIFY(SecretStore::setPassword(service, typed));
        QFile again(SecretStore::filePath());
        QVERIFY(again.open(QIODevice::ReadOnly));
        // raw was read before the second set, so comparing the whole files is enough to show that
        // the entry changed.
        QVERIFY(again.readAll() != raw);
        QVERIFY(SecretStore::verifyPassword(service, typed));

        QVERIFY(SecretStore::remove(service));
        QVERIFY(!SecretStore::hasPassword(service));
    }

    void secretsAndPasswordsDoNotMix()
    {
        TestEnv env;
        QVERIFY(SecretStore::setSecret(QStringLiteral("a"), QStringLiteral("value")));
        QCOMPARE(SecretStore::secret(QStringLiteral("a")), QStringLiteral("value"));
        // The text matches, but the entry was written as a secret, so it must not pass as a
        // password. The reverse holds for b below, which reads as no secret rather than as its
        // digest.
        QVERIFY(!SecretStore::verifyPassword(QStringLiteral("a"), QStringLiteral("value")));
        QVERIFY(SecretStore::setPassword(QStringLiteral("b"), QStringLiteral("pw")));
        QVERIFY(!SecretStore::secret(QStringLiteral("b")));
        QCOMPARE(SecretStore::secret(QStringLiteral("a")), QStringLiteral("value"));
    }

    void corruptFileReadsAsEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("\x01\x02not json");
        QTest::newRow("truncated") << QByteArray("{\"p\":{\"kind\":\"pbkdf2-sha256\",\"salt\":\"00");
        QTest::newRow("array") << QByteArray("[1,2]");
        // Well-formed JSON, but the digest is one byte where SHA-256 gives 32.
        QTest::newRow("digest of wrong length")
            << QByteArray("{\"p\":{\"kind\":\"pbkdf2-sha256\",\"salt\":\"0011\",\"iterations\":1,\"digest\":\"00\"}}");
        // The digest has the right length here, 64 hex digits for 32 bytes, so only the iteration
        // count can rule the entry out. Running two billion rounds would hold up the check for a
        // very long time.
        QTest::newRow("absurd iteration count")
            << (QByteArray("{\"p\":{\"kind\":\"pbkdf2-sha256\",\"salt\":\"0011\",\"iterations\":2000000000,\"digest\":\"")
                + QByteArray(64, '0') + QByteArray("\"}}"));
    }
    void corruptFileReadsAsEmpty()
    {
        QFETCH(QByteArray, content);
        TestEnv env;
        QFile file(SecretStore::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // p is the name the rows' JSON uses, so where the content parses as an object the lookup
        // meets the damaged entry itself.
        QVERIFY(!SecretStore::verifyPassword(QStringLiteral("p"), QString()));
        QVERIFY(!SecretStore::secret(QStringLiteral("p")));
        QVERIFY(SecretStore::setPassword(QStringLiteral("p"), QStringLiteral("x")));
        QVERIFY(SecretStore::verifyPassword(QStringLiteral("p"), QStringLiteral("x")));
    }

    void deviceIdentifierIsRandomAndKeptPerInstall()
    {
        TestEnv env;
        const QString id = Device::uniqueGlobalDeviceIdentifier();
        // A UUID written as text has 36 characters: 32 hex digits and four hyphens.
        QCOMPARE(id.size(), 36);
        QCOMPARE(id, id.toUpper());
        QCOMPARE(Device::uniqueGlobalDeviceIdentifier(), id);

        // A new install (fresh data folder) gets a new identifier.
        env.resetData();
        // Asked in the same process, so an identifier remembered past the change of folder would
        // fail here.
        const QString other = Device::uniqueGlobalDeviceIdentifier();
        QCOMPARE(other.size(), 36);
        QVERIFY(other != id);
    }
};

KORVANE_TEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secretstore.moc"
