/*
 * Checks that Archive turns variants into bytes and back, and that it refuses what it can't
 * represent. Encoding signals refusal with an empty byte array, decoding with an empty optional,
 * which stays distinct from a successfully decoded null variant. Round trips compare the type as
 * well as the value, since some types come back as a wider one. Damaged input is made by cutting
 * up a good archive or by writing bytes by hand, and the last test repeats the main cases through
 * files.
 */
#include "platform/archive.h"
#include "platform/documents.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QPoint>
#include <QTest>
#include <QUrl>

#include <limits>

Q_DECLARE_METATYPE(std::optional<QVariant>)

namespace {

// Builds archive bytes by hand: the header, then whatever a case needs.
QByteArray handMade(const std::function<void(QDataStream &)> &body, quint32 magic = 0x4b415231, quint16 version = 1)
{
    // The header takes 6 bytes, 4 for the magic and 2 for the version; the body follows directly.
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // Pins how Qt types such as QString are written, so the bytes stay the same whichever Qt runs
    // the test.
    out.setVersion(QDataStream::Qt_6_0);
    out << magic << version;
    body(out);
    return data;
}

// Wraps a text in the given number of one-item lists: nested(2) is a list holding a list holding
// "leaf".
QVariant nested(int depth)
{
    QVariant v = QStringLiteral("leaf");
    for (int i = 0; i < depth; ++i)
        v = QVariantList{v};
    return v;
}

} // namespace

class TestArchive : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        const QDateTime moment(QDate(2026, 12, 14), QTime(9, 30, 15, 250), QTimeZone("Asia/Shanghai"));
        QTest::newRow("nothing") << QVariant() << QVariant();
        QTest::newRow("true") << QVariant(true) << QVariant(true);
        QTest::newRow("false") << QVariant(false) << QVariant(false);
        // Integers come back as qint64 whatever their width was, so the expected value differs in
        // type from the one stored.
        QTest::newRow("int") << QVariant(-42) << QVariant(qint64(-42));
        QTest::newRow("int64 min") << QVariant(std::numeric_limits<qint64>::min()) << QVariant(std::numeric_limits<qint64>::min());
        // 4294967295 would turn negative in a 32-bit int; in qint64 it keeps its value.
        QTest::newRow("uint max") << QVariant(std::numeric_limits<uint>::max()) << QVariant(qint64(std::numeric_limits<uint>::max()));
        QTest::newRow("double") << QVariant(0.1) << QVariant(0.1);
        QTest::newRow("float") << QVariant(1.5f) << QVariant(1.5);
        QTest::newRow("text") << QVariant(QStringLiteral("步数 😀 \"q\"")) << QVariant(QStringLiteral("步数 😀 \"q\""));
        QTest::newRow("empty text") << QVariant(QString()) << QVariant(QString());
        // The explicit length is needed because the data starts with a zero byte, at which a plain
        // C string would end.
        QTest::newRow("bytes") << QVariant(QByteArray("\0\x01\xff", 3)) << QVariant(QByteArray("\0\x01\xff", 3));
        QTest::newRow("date") << QVariant(moment) << QVariant(moment);
        // A string list is not kept as a type of its own: it returns as a variant list of texts.
        QTest::newRow("text list") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")})
                                   << QVariant(QVariantList{QStringLiteral("a"), QStringLiteral("b")});
        const QVariantMap map{{QStringLiteral("uid"), qint64(12)},
                              {QStringLiteral("name"), QStringLiteral("李")},
                              {QStringLiteral("steps"), QVariantList{qint64(1), 2.5, QVariant(), QVariantMap()}},
                              {QStringLiteral(""), true}};
        QTest::newRow("map of everything") << QVariant(map) << QVariant(map);
        QTest::newRow("empty map") << QVariant(QVariantMap()) << QVariant(QVariantMap());
        // 60 levels must pass, while 100 are refused when decoding and 200 when encoding, so the
        // limit has to stay between these.
        QTest::newRow("deep but allowed") << nested(60) << nested(60);
    }
    void roundTrip()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        const QByteArray data = Archive::encode(value);
        QVERIFY(!data.isEmpty());
        const std::optional<QVariant> back = Archive::decode(data);
        QVERIFY(back.has_value());
        QCOMPARE(*back, expected);
        // QVariant compares numbers by value across types, so an int -42 would equal the expected
        // qint64 -42; the type needs a check of its own.
        QCOMPARE(back->typeId(), expected.typeId());
    }

    // An invalid date must keep its type and not decay into a null variant.
    void invalidDateStaysInvalid()
    {
        const auto back = Archive::decode(Archive::encode(QDateTime()));
        QVERIFY(back && back->typeId() == QMetaType::QDateTime);
        QVERIFY(!back->toDateTime().isValid());
    }

    void encoderRefusesOtherTypes_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("point") << QVariant(QPoint(1, 2));
        QTest::newRow("url") << QVariant(QUrl(QStringLiteral("https://a.example")));
        // One value that can't be stored makes the whole map fail; it is not left out silently.
        QTest::newRow("point inside a map") << QVariant(QVariantMap{{QStringLiteral("p"), QPoint(1, 2)}});
        QTest::newRow("hash") << QVariant(QVariantHash{{QStringLiteral("a"), 1}});
        QTest::newRow("too deep") << nested(200);
        // Integers are stored as qint64, whose largest value is 9223372036854775807; this one is
        // about twice that and is refused, not wrapped to a negative number.
        QTest::newRow("uint64 beyond int64") << QVariant(std::numeric_limits<quint64>::max());
    }
    void encoderRefusesOtherTypes()
    {
        QFETCH(QVariant, value);
        // isArchivable() and encode() must agree, so that a caller can ask first and rely on the
        // answer.
        QVERIFY(!Archive::isArchivable(value));
        QVERIFY(Archive::encode(value).isEmpty());
    }

    void corruptReadsAsAbsent_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QVariantMap map{{QStringLiteral("a"), QVariantList{1, 2, 3}}, {QStringLiteral("b"), QStringLiteral("text")}};
        const QByteArray good = Archive::encode(map);
        QTest::newRow("empty") << QByteArray();
        // Six bytes are the magic and the version, with no value after them.
        QTest::newRow("header only") << good.left(6);
        for (int cut : {1, 5, 12, 20})
            QTest::addRow("truncated by %d", cut) << good.left(good.size() - cut);
        // The value itself is complete here; a decoder that stopped after it without checking for
        // leftover bytes would accept the data.
        QTest::newRow("trailing bytes") << good + QByteArray("\0", 1);
        // This row and the next share the same one-byte body, so the header alone decides: here
        // the magic is wrong, there the magic is right and the version is 2.
        QTest::newRow("wrong magic") << handMade([](QDataStream &o) { o << quint8(0); }, 0x12345678);
        QTest::newRow("future version") << handMade([](QDataStream &o) { o << quint8(0); }, 0x4b415231, 2);
        QTest::newRow("unknown tag") << handMade([](QDataStream &o) { o << quint8(9); });
        // Claims 4294967295 items with no bytes behind them. Reserving room for the count before
        // reading would ask for a huge allocation, so the count can't be believed as it stands.
        QTest::newRow("list count beyond the data") << handMade([](QDataStream &o) { o << quint8(7) << quint32(0xffffffff); });
        QTest::newRow("map count beyond the data") << handMade([](QDataStream &o) { o << quint8(8) << quint32(1000) << QStringLiteral("k") << quint8(0); });
        // Announces 2147483632 bytes of text and supplies 2.
        QTest::newRow("text length beyond the data") << handMade([](QDataStream &o) { o << quint8(4) << quint32(0x7ffffff0) << quint16(65); });
        QTest::newRow("bytes length beyond the data") << handMade([](QDataStream &o) { o << quint8(5) << quint32(0x7ffffff0) << quint8(1); });
        // Each list announces one item and holds one, so the counts are right and the depth of 100
        // is what must be refused.
        QTest::newRow("nesting beyond the limit") << handMade([](QDataStream &o) {
            for (int i = 0; i < 100; ++i)
                o << quint8(7) << quint32(1);
            o << quint8(0);
        });
        QTest::newRow("text file") << QByteArray("{\"a\":1}");
    }
    void corruptReadsAsAbsent()
    {
        QFETCH(QByteArray, data);
        QVERIFY(!Archive::decode(data).has_value());
    }

    void everyTruncationReadsAsAbsent()
    {
        const QByteArray good = Archive::encode(QVariantMap{
            {QStringLiteral("list"), QVariantList{1, QStringLiteral("二"), 3.0, QDateTime::fromSecsSinceEpoch(1)}},
            {QStringLiteral("bytes"), QByteArray("xyz")}});
        // Tries each shorter prefix, from no bytes up to one byte less than the whole, so a cut
        // inside a tag, a length or a payload is covered.
        for (qsizetype n = 0; n < good.size(); ++n)
            QVERIFY2(!Archive::decode(good.left(n)).has_value(), qPrintable(QString::number(n)));
        // Without this check the loop would also pass if the archive were unreadable from the
        // start.
        QVERIFY(Archive::decode(good).has_value());
    }

    void files()
    {
        TestEnv env;
        const QString path = Documents::path(QStringLiteral("user_info.plist"));
        const QVariantMap value{{QStringLiteral("uid"), qint64(3)}};
        QVERIFY(Archive::writeFile(path, value));
        QCOMPARE(Archive::readFile(path), std::optional<QVariant>(value));
        QVERIFY(!Archive::writeFile(path, QVariant(QPoint())));
        QCOMPARE(Archive::readFile(path), std::optional<QVariant>(value)); // the refused write changed nothing
        // Nine bytes keep the 6-byte header and the first 3 bytes of the value, so the file starts
        // out valid and then breaks off.
        QFile::resize(path, 9);
        QVERIFY(!Archive::readFile(path).has_value());
        // A missing file gives the same empty result as a damaged one, so a caller can't tell the
        // two apart by it.
        QVERIFY(!Archive::readFile(Documents::path(QStringLiteral("missing.plist"))).has_value());
    }
};

KORVANE_TEST_GUILESS_MAIN(TestArchive)
#include "tst_archive.moc"
