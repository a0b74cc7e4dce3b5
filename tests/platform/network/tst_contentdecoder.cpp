/*
 * Checks that compressed reply bodies inflate to the right bytes however they are cut up on
 * arrival. A test asks forEncoding for a decoder, feeds it compressed bytes and calls take until
 * it gives an empty array; decodeAll holds that loop for most of them. What came out is compared
 * with the plain text, and failed and isWhole are then read as two separate answers. A body cut
 * short is neither failed nor whole, while one with bytes after its end is both.
 */
#include "platform/network/contentdecoder.h"

#include "support/compression.h"
#include "support/testmain.h"

#include <QTest>

namespace {

// A service's JSON: text that repeats, as a list of records does.
QByteArray sampleJson()
{
    // The keys and names repeat so that the text shrinks to under a quarter, which decodes()
    // requires of it.
    QByteArray json = "{\"data\":[";
    for (int i = 0; i < 3000; ++i)
        json += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"成员" + QByteArray::number(i * 7) + "\"},";
    // Each record ends in a comma and the last one must go. This relies on the loop having run:
    // with no records it would cut the opening bracket instead.
    json.chop(1);
    return json + "]}";
}

// Feeds @p body in pieces of @p piece bytes, taking what each gives.
QByteArray decodeAll(ContentDecoder &decoder, const QByteArray &body, qsizetype piece)
{
    QByteArray out;
    // The piece must be above zero or the loop would not advance. An empty body feeds nothing at
    // all.
    for (qsizetype at = 0; at < body.size(); at += piece) {
        // The last piece may be short: a body of 10 bytes in pieces of 7 is fed as 7 and then 3.
        // Without qMin the slice would run past the end.
        decoder.feed(QByteArrayView(body).sliced(at, qMin(piece, body.size() - at)));
        // An empty result means that nothing more comes for now, whether the decoder wants input,
        // has finished or has failed. The loop can't tell these apart, so callers ask failed() and
        // isWhole() afterwards.
        while (true) {
            const QByteArray got = decoder.take(4096);
            if (got.isEmpty())
                break;
            out += got;
        }
    }
    return out;
}

} // namespace


/// Compressed reply bodies inflated piece by piece: every encoding the client asks for,
/// split at any place, a bomb taken a bounded piece at a time, corrupt bodies refused.
class TestContentDecoder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void encodings_data()
    {
        // The second column says whether forEncoding gives a decoder. Null is the expected answer
        // for identity, for no encoding and for an unsupported one alike.
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("decoded");
        QTest::newRow("gzip") << QByteArray("gzip") << true;
        // Case and surrounding spaces must not matter when the name is matched.
        QTest::newRow("upper case, spaces") << QByteArray(" GZIP ") << true;
        QTest::newRow("x-gzip") << QByteArray("x-gzip") << true;
        QTest::newRow("deflate") << QByteArray("deflate") << true;
        QTest::newRow("identity passes") << QByteArray("identity") << false;
        QTest::newRow("none") << QByteArray() << false;
        QTest::newRow("one not asked for passes") << QByteArray("br") << false;
    }

    void encodings()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(bool, decoded);
        QCOMPARE(ContentDecoder::forEncoding(encoding) != nullptr, decoded);
    }

    void decodes_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<Wrap>("wrap");
        QTest::addColumn<qsizetype>("piece");
        // One byte at a time splits the stream at every place, 7 leaves uneven cuts, and 1 << 20
        // is more than the whole body, which then goes in as a single feed.
        for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(1 << 20)}) {
            const QByteArray size = QByteArray::number(piece);
            QTest::newRow("gzip, pieces of " + size) << QByteArray("gzip") << Wrap::Gzip << piece;
            QTest::newRow("zlib deflate, pieces of " + size) << QByteArray("deflate") << Wrap::Zlib << piece;
            // The same encoding name stands for two formats, with and without the zlib wrapper, so
            // the decoder has to tell them apart from the bytes themselves.
            QTest::newRow("raw deflate, pieces of " + size) << QByteArray("deflate") << Wrap::Raw << piece;
        }
    }

    void decodes()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(Wrap, wrap);
        QFETCH(qsizetype, piece);
        const QByteArray json = sampleJson();
        const QByteArray body = compressed(json, wrap);
        QVERIFY(body.size() * 4 < json.size());
        const auto decoder = ContentDecoder::forEncoding(encoding);
        QVERIFY(decoder);
        QVERIFY(decoder->isWhole()); // nothing yet is an empty body
        QCOMPARE(decodeAll(*decoder, body, piece), json);
        // A failure ends decodeAll quietly, so it is asked for here, with the decoder's own
        // message shown.
        QVERIFY2(!decoder->failed(), qPrintable(decoder->errorString()));
        QVERIFY(decoder->isWhole());
    }

    // A body of a few kilobytes that inflates to 64 MB gives it a piece at a time: what is
    // not taken is not decoded.
    void bombComesAPieceAtATime()
    {
        constexpr qint64 inflated = 64 * 1024 * 1024;
        const QByteArray bomb = gzippedZeros(inflated);
        // Deflate shrinks zeros about a thousandfold, so 64 MB come to roughly 64 KB, well below
        // this bound.
        QVERIFY(bomb.size() < 128 * 1024);
        const auto decoder = ContentDecoder::forEncoding("gzip");
        decoder->feed(bomb);
        constexpr qint64 piece = 64 * 1024;
        qint64 total = 0;
        for (int i = 0; i < 10; ++i) {
            const QByteArray got = decoder->take(piece);
            // With so much left to inflate, each take must fill its piece exactly. Ten of them
            // give 640 KB of the 64 MB.
            QCOMPARE(got.size(), piece);
            total += got.size();
        }
        // All the input was fed before the loop, so this shows that isWhole follows what has been
        // decoded and not what has been received.
        QVERIFY(!decoder->isWhole());
        // The rest is still there for a reader that goes on.
        while (true) {
            const QByteArray got = decoder->take(piece);
            QVERIFY(got.size() <= piece);
            if (got.isEmpty())
                break;
            total += got.size();
        }
        // The sum must match to the byte: 1,024 pieces of 64 KB, the first ten included.
        QCOMPARE(total, inflated);
        QVERIFY(decoder->isWhole());
    }

    // A gzip body may hold several members one after another, each with its own header and
    // check: the body is all of them, wherever the pieces split them.
    void gzipMembers_data()
    {
        QTest::addColumn<int>("members");
        QTest::addColumn<qsizetype>("piece");
        // Pieces of 1 and 5 bytes cut inside a member's 10-byte header and 8-byte trailer, so the
        // step from one member to the next is split too.
        for (const qsizetype piece : {qsizetype(1), qsizetype(5), qsizetype(1 << 20)}) {
            QTest::addRow("two, pieces of %lld", qlonglong(piece)) << 2 << piece;
            QTest::addRow("three, pieces of %lld", qlonglong(piece)) << 3 << piece;
        }
    }

    void gzipMembers()
    {
        QFETCH(int, members);
        QFETCH(qsizetype, piece);
        QByteArray plain;
        QByteArray body;
        for (int i = 0; i < members; ++i) {
            // The parts are 2,001, 4,001 and 6,001 bytes long and end in their own number, so a
            // member lost, repeated or out of order changes the result.
            const QByteArray part = sampleJson().left(2000 * (i + 1)) + QByteArray::number(i);
            plain += part;
            body += compressed(part, Wrap::Gzip);
        }
        const auto decoder = ContentDecoder::forEncoding("gzip");
        QCOMPARE(decodeAll(*decoder, body, piece), plain);
        QVERIFY2(!decoder->failed(), qPrintable(decoder->errorString()));
        QVERIFY(decoder->isWhole());
    }

    void corrupt_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("failed");  // refused as corrupt
        QTest::addColumn<bool>("whole");   // the body is complete

        const QByteArray json = sampleJson();
        const QByteArray gzip = compressed(json, Wrap::Gzip);
        QByteArray flipped = gzip;
        // The exclusive or always changes the byte, and the middle of the body lies in the
        // compressed data, away from header and trailer.
        flipped[flipped.size() / 2] = char(flipped.at(flipped.size() / 2) ^ 0x55);
        QByteArray badCheck = gzip;
        // A gzip member ends in four bytes of CRC and four of length, so the sixth byte from the
        // end is the third of the CRC. The data still inflates; only the check can notice.
        badCheck[badCheck.size() - 6] = char(badCheck.at(badCheck.size() - 6) ^ 1); // the CRC
        QTest::newRow("plain text sent as gzip") << QByteArray("gzip") << QByteArray("{\"ok\":true}") << true << false;
        QTest::newRow("plain text sent as deflate") << QByteArray("deflate") << QByteArray("{\"ok\":true} and more")
                                                    << true << false;
        QTest::newRow("a byte changed") << QByteArray("gzip") << flipped << true << false;
        QTest::newRow("check sum wrong") << QByteArray("gzip") << badCheck << true << false;
        // The member before the extra bytes is complete, so the body counts as whole even though
        // it is refused.
        QTest::newRow("bytes after the end") << QByteArray("gzip") << gzip + "junk" << true << true;
        // The first member's end is not enough: once a second has begun, the body is whole only
        // when that one ends too.
        QTest::newRow("a second member cut short")
            << QByteArray("gzip") << gzip + gzip.left(gzip.size() / 2) << false << false;
        // Unlike gzip, deflate takes one stream only, so even a second valid stream counts as
        // bytes after the end.
        QTest::newRow("deflate, bytes after the end")
            << QByteArray("deflate") << compressed(json, Wrap::Zlib) + compressed(json, Wrap::Zlib) << true << true;
        QTest::newRow("cut short") << QByteArray("gzip") << gzip.left(gzip.size() / 2) << false << false;
        // The letter x is 0x78, a possible first byte of a zlib header, so the decoder must wait
        // for more and not refuse it yet.
        QTest::newRow("one byte of deflate") << QByteArray("deflate") << QByteArray("x") << false << false;
    }

    void corrupt()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, body);
        QFETCH(bool, failed);
        QFETCH(bool, whole);
        // The verdict must be the same whether the body comes three bytes at a time or all at
        // once.
        for (const qsizetype piece : {qsizetype(3), body.size()}) {
            const auto decoder = ContentDecoder::forEncoding(encoding);
            // The output is dropped on purpose: bytes decoded before the damage may already have
            // been given out, and only the final state counts here.
            decodeAll(*decoder, body, piece);
            QCOMPARE(decoder->failed(), failed);
            QCOMPARE(decoder->isWhole(), whole);
            if (failed)
                QVERIFY(decoder->errorString().startsWith(QLatin1String("compressed body")));
            // Once refused, it gives nothing more.
            decoder->feed(compressed("more", Wrap::Gzip));
            if (failed)
                QVERIFY(decoder->take(4096).isEmpty());
        }
    }
};

KORVANE_TEST_APPLESS_MAIN(TestContentDecoder)
#include "tst_contentdecoder.moc"
