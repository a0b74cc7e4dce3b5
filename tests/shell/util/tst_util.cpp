/*
 * Checks the Util helpers for digests, dates, text measurement, colours, images and push settings
 * against fixed values or a second way of reaching the same result. Slots ending in _data fill a
 * table, and Qt Test runs the slot of the same name once for each row. A TestEnv is built before
 * and destroyed after each such run, so a test starts with an environment of its own. AppDelegate
 * is a singleton outside that environment, so the test that changes it puts the old value back
 * itself.
 */
#include "shell/util/util.h"

#include "shell/app/appdelegate.h"
#include "shell/app/devicenametable.h"

#include "platform/device.h"
#include "platform/ui/outsidetext.h"
#include "support/manualclock.h"
#include "platform/settings.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QTextEdit>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestUtil : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { m_env = std::make_unique<TestEnv>(); }
    // Destroying the environment here, rather than leaving it to the next init, means two never
    // overlap: make_unique in init would build the new one before the assignment freed the old.
    void cleanup() { m_env.reset(); }

    void digestIsTheSharedOne()
    {
        QCOMPARE(Util::MD5String(QStringLiteral("123456")), QStringLiteral("e10adc3949ba59abbe56e057f20f883e"));
        // isNull is stricter than isEmpty: a null string has to give a null string, not an empty
        // one and not the digest of zero bytes.
        QVERIFY(Util::MD5String(QString()).isNull());
    }

    void dates_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("today");
        QTest::addColumn<int>("shift");
        // One moment that falls on two dates: 23:30 UTC is 07:30 on the 15th in Shanghai (8 hours,
        // 28800 seconds ahead) and 18:30 on the 14th in New York in winter.
        const QDateTime lateUtc(QDate(2026, 12, 14), QTime(23, 30), QTimeZone::utc());
        QTest::newRow("shanghai, already tomorrow") << lateUtc << QByteArray("Asia/Shanghai") << "2026-12-15" << 28800;
        QTest::newRow("utc") << lateUtc << QByteArray("UTC") << "2026-12-14" << 0;
        QTest::newRow("new york winter") << lateUtc << QByteArray("America/New_York") << "2026-12-14" << -5 * 3600;
        // Here the date moves back: 03:00 UTC on 1 July is 23:00 on 30 June in New York. Daylight
        // saving makes the shift 4 hours instead of 5, so the offset must be taken for the given
        // moment and not once for the zone.
        QTest::newRow("new york summer")
            << QDateTime(QDate(2026, 7, 1), QTime(3, 0), QTimeZone::utc()) << QByteArray("America/New_York")
            << "2026-06-30" << -4 * 3600;
    }
    void dates()
    {
        QFETCH(QDateTime, now);
        QFETCH(QByteArray, zone);
        QFETCH(QString, today);
        QFETCH(int, shift);
        // The clock object lives until the function returns, so the Util calls below all see the
        // row's moment and zone.
        ScopedManualClock clock(now, QTimeZone(zone));
        QCOMPARE(Util::getCurrentDate(), today);
        // The returned moment itself is moved by the zone's offset; it is not the same moment
        // shown in another zone. Shanghai's row expects 28800 * 1000 = 28,800,000 ms. The cast
        // gives both sides the type qint64, which QCOMPARE needs.
        QCOMPARE(Util::transfromNowDate(now).toMSecsSinceEpoch() - now.toMSecsSinceEpoch(), qint64(shift) * 1000);
        QCOMPARE(Util::getNowDate(), Util::transfromNowDate(now));
        // The shifted moment's UTC reading is the local wall-clock time.
        QCOMPARE(Util::getNowDate().toUTC().time(), now.toTimeZone(QTimeZone(zone)).time());
    }

    void textMeasuresAreCapped()
    {
        // Six characters repeated 2000 times make 12,000, far more than fits in a height of 1000
        // at a width of 200, so the cap decides the result.
        const QString longText = QStringLiteral("步数排行榜 ").repeated(2000);
        QCOMPARE(Util::getHeightWithText(longText, 14, 200), 1000.0);
        // Wrapping at the blanks can leave the widest line short of the limit, hence "at most"
        // here. The single word of 5000 letters cannot wrap at a blank and has to reach the limit
        // exactly.
        QVERIFY(Util::getWidthWithText(longText, 14, 20) <= 320.0);
        QCOMPARE(Util::getWidthWithText(QStringLiteral("x").repeated(5000), 14, 20), 320.0); // one unbreakable word
        const qreal one = Util::getHeightWithText(QStringLiteral("一行"), 14, 300);
        QVERIFY(one > 0 && one < 40);
        // The 21 characters repeated six times give 126, which at a width of 100 must take more
        // than three lines. Comparing with the measured single line keeps the check independent of
        // the installed font.
        const qreal wrapped = Util::getHeightWithText(QStringLiteral("many words that wrap ").repeated(6), 14, 100);
        QVERIFY(wrapped > 3 * one);
        // Empty text takes no room at all, not the height of one blank line.
        QCOMPARE(Util::getWidthWithText(QString(), 14, 20), 0.0);
        QCOMPARE(Util::getHeightWithText(QString(), 14, 300), 0.0);
    }

    // The column "text" is what gets measured, and "shown" is what shortenedBody must make of it.
    // The column "minLines" is a lower bound that does not come from the text view, so that two
    // equally wrong heights cannot pass.
    void textHeightIsWhatATextViewNeeds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown"); // what a row shows of it
        QTest::addColumn<int>("minLines");
        // For these rows text and shown are the same string, so they also check that shortenedBody
        // leaves ordinary text unchanged.
        const auto honest = [](const char *name, const QString &text, int minLines) {
            QTest::newRow(name) << text << text << minLines;
        };
        honest("one line", u"一行"_s, 1);
        honest("words", u"many words that wrap "_s.repeated(6), 4);
        // A web address wider than the line breaks inside it, as the text view breaks it.
        honest("long address", u"报名: https://example.org/competitions/2026/spring/registration?id=1234567890"_s, 3);
        // Two line breaks in a row leave an empty line between the paragraphs, and it counts:
        // three lines for two paragraphs.
        honest("paragraphs", u"第一段\n\n第三段"_s, 3);
        honest("emoji, which only the colour face has", u"走了一万步😀👍🎉 good"_s, 1);
        // The letter carries exactly the permitted number of marks, so nothing may be cut off. One
        // mark more would belong to the case below.
        honest("marks a writing system stacks", u"e"_s + QString(OutsideText::kMaxMarksPerCharacter, QChar(0x0301)) + u"\nx"_s, 2);
        // A post of one letter and 800,000 marks stopped the app for good when a row measured
        // it whole: only what the row shows is measured, here one line, not the lines after it.
        const QString eightMarks(OutsideText::kMaxMarksPerCharacter, QChar(0x0301));
        // Of the 800,000 marks kMaxMarksPerCharacter remain, followed by an ellipsis (U+2026). The
        // sixty lines behind them are gone from the shown text, so one line is the lower bound.
        QTest::newRow("one letter carrying 800,000 marks")
            << u"e"_s + QString(800000, QChar(0x0301)) + u"\nline"_s.repeated(60) << u"e"_s + eightMarks + QChar(0x2026) << 1;
    }
    void textHeightIsWhatATextViewNeeds()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(int, minLines);
        QCOMPARE(OutsideText::shortenedBody(text), shown);
        constexpr int kWidth = 150;
        // The text view serves as the reference. Its frame and document margin are removed because
        // they would add to the height, and the comparison is about the text alone.
        QTextEdit view;
        view.setFrameShape(QFrame::NoFrame);
        view.document()->setDocumentMargin(0);
        view.setStyleSheet(u"font-size: 12px;"_s);
        view.setPlainText(shown);
        // Applies the style sheet now, though the view is never shown. Both the layout on the next
        // lines and view.font() at the end need the 12 px font.
        view.ensurePolished();
        view.document()->setTextWidth(kWidth);
        // The view has no upper limit of its own, so the cap of 1000 that getHeightWithText keeps
        // is applied to the reference as well.
        const qreal needed = std::min<qreal>(view.document()->size().height(), 1000);
        QCOMPARE(Util::getHeightWithText(text, 12, kWidth), needed);
        // One pixel per line is allowed for rounding: with four lines the height must be at least
        // four line spacings less 4 pixels.
        QVERIFY(needed >= minLines * QFontMetricsF(view.font()).lineSpacing() - minLines);
    }

    void colourFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        // The same colour in decimal: 0x20 is 32, 0xc1 is 193 and 0xd7 is 215.
        const QColor accent(32, 193, 215);
        QTest::newRow("hash with blanks") << " #20c1d7 \n" << accent;
        QTest::newRow("0x lower case") << "0x20c1d7" << accent;
        QTest::newRow("bare digits") << "20C1D7" << accent;
        // Text that is not exactly six hex digits after an optional prefix gives opaque black, not
        // an invalid QColor. The eight-digit row shows that a trailing pair is not read as alpha.
        QTest::newRow("five digits") << "#20c1d" << QColor(Qt::black);
        QTest::newRow("eight digits") << "#20c1d7ff" << QColor(Qt::black);
        QTest::newRow("not hex") << "#20g1d7" << QColor(Qt::black);
        // Qt's integer parsing accepts a sign, so "+f" in base 16 would read as 15. The digits
        // themselves have to be checked, not just whether each pair converts.
        QTest::newRow("signed pair") << "#+f00ff" << QColor(Qt::black);
        QTest::newRow("empty") << "" << QColor(Qt::black);
    }
    void colourFromText()
    {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QCOMPARE(Util::RGBStringToColor(text), colour);
        QCOMPARE(Util::RGBStringToColor(text).alpha(), 255);
    }

    void colourToText()
    {
        QCOMPARE(Util::changeUIColorToRGB(Util::getStatusColor()),
                 QStringList({QStringLiteral("32"), QStringLiteral("193"), QStringLiteral("215")}));
        // Half of 255 is 127.5 and the expected text is 127: the fraction is cut off, where
        // rounding would give 128.
        QCOMPARE(Util::changeUIColorToRGB(QColor::fromRgbF(0.5f, 1.f, 0.f)),
                 QStringList({QStringLiteral("127"), QStringLiteral("255"), QStringLiteral("0")}));
    }

    void uprightImageIsTheSame()
    {
        QImage image(30, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Equal cache keys mean that the result shares the original's pixel data, so an upright
        // picture is returned without a copy.
        QCOMPARE(Util::fixOrientation(image, QImageIOHandler::TransformationNone).cacheKey(), image.cacheKey());
    }

    // The expected points count from 0, so 299 and 399 are the last column or row. Quarter turns
    // swap the size to 300 x 400; a half turn and a plain mirroring keep it.
    void orientationIsFixed_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("markAt");
        // The stored picture is 400 x 300 with a red mark at its top-left corner.
        QTest::newRow("right (quarter turn)") << int(QImageIOHandler::TransformationRotate90) << QSize(300, 400) << QPoint(299, 0);
        QTest::newRow("down") << int(QImageIOHandler::TransformationRotate180) << QSize(400, 300) << QPoint(399, 299);
        QTest::newRow("left") << int(QImageIOHandler::TransformationRotate270) << QSize(300, 400) << QPoint(0, 399);
        QTest::newRow("up mirrored") << int(QImageIOHandler::TransformationMirror) << QSize(400, 300) << QPoint(399, 0);
        // Mirroring comes first and takes the mark from (0, 0) to (399, 0); the clockwise quarter
        // turn then takes it to (299, 399). The opposite order would leave it at (0, 0).
        QTest::newRow("right mirrored") << int(QImageIOHandler::TransformationMirrorAndRotate90) << QSize(300, 400) << QPoint(299, 399);
    }
    void orientationIsFixed()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(QPoint, markAt);
        // Unequal sides make a forgotten swap of width and height visible, and a mark in one
        // corner tells the turns and mirrorings apart, which the size alone cannot.
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixelColor(0, 0, Qt::red);
        const QImage upright = Util::fixOrientation(image, QImageIOHandler::Transformations(orientation));
        QCOMPARE(upright.size(), size);
        QCOMPARE(upright.pixelColor(markAt), QColor(Qt::red));
    }

    void cutKeepsTheCentre_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSizeF>("target");
        QTest::addColumn<QRect>("part");
        // A square target needs a 300 x 300 part of 400 x 300, and the 100 spare columns are
        // halved: x starts at 50. The part keeps the source's pixels and is not scaled to 100 x
        // 100.
        QTest::newRow("wide to square") << QSize(400, 300) << QSizeF(100, 100) << QRect(50, 0, 300, 300);
        // The target is twice as wide as high, so the full width of 300 goes with a height of 150,
        // starting at (400 - 150) / 2 = 125.
        QTest::newRow("tall to wide") << QSize(300, 400) << QSizeF(100, 50) << QRect(0, 125, 300, 150);
        QTest::newRow("same ratio") << QSize(200, 100) << QSizeF(20, 10) << QRect(0, 0, 200, 100);
    }
    void cutKeepsTheCentre()
    {
        QFETCH(QSize, source);
        QFETCH(QSizeF, target);
        QFETCH(QRect, part);
        QImage image(source, QImage::Format_RGB32);
        // Gives every pixel its own colour, so a part that is off by one pixel differs. Red and
        // green hold the low bytes of x and y, blue the rest: (300, 260) becomes 44, 4, 17.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
        QCOMPARE(Util::cutImage(image, target), image.copy(part));
    }

    void cutWithEmptyTargetKeepsTheImage()
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        // A width of 0 gives no usable ratio, so the image comes back whole. A null image stays
        // null.
        QCOMPARE(Util::cutImage(image, QSizeF(0, 10)).size(), image.size());
        QVERIFY(Util::cutImage(QImage(), QSizeF(10, 10)).isNull());
    }

    void devicePlatformIsTheTableLookup()
    {
        // The expected name is looked up for the machine running the test, so no particular model
        // is assumed. The second check rules out that both sides are merely empty.
        QCOMPARE(Util::devicePlatform(), marketingName(Device::hardwareModel()));
        QVERIFY(!Util::devicePlatform().isEmpty());
    }

    void remoteNotificationNeedsAToken()
    {
        AppDelegate &app = AppDelegate::instance();
        const QString before = app.deviceToken();
        // Null and empty tokens are distinct QString values, and both have to count as having no
        // token.
        app.setDeviceToken(QString());
        QVERIFY(!Util::isOpenRemoteNotification());
        app.setDeviceToken(QStringLiteral(""));
        QVERIFY(!Util::isOpenRemoteNotification());
        app.setDeviceToken(QStringLiteral("8f2a"));
        QVERIFY(Util::isOpenRemoteNotification());
        app.setDeviceToken(before);
    }

    void firstLaunchWritesPushSettingsOnce()
    {
        Util::lanchInitOnceUserDefalut();
        Settings &settings = Settings::standard();
        QCOMPARE(settings.stringValue(QStringLiteral("NOTIFICATION_REMOTE_BEGIN_TIME")), QStringLiteral("00:00"));
        QCOMPARE(settings.stringValue(QStringLiteral("NOTIFICATION_REMOTE_END_TIME")), QStringLiteral("00:00"));
        QVERIFY(settings.boolValue(QStringLiteral("NOTIFICATION_REMOTE_IS_OPEN_COMMENT")));
        QVERIFY(settings.boolValue(QStringLiteral("NOTIFICATION_REMOTE_IS_OPEN_SYSTEM")));
        QVERIFY(settings.boolValue(QStringLiteral("lauchOnceSwich")));
        // The key must be missing, not stored as false: a first launch makes no choice about the
        // quiet-hours switch.
        QVERIFY(!settings.contains(QStringLiteral("NOTIFICATION_REMOTE_IS_OPEN")));

        // The member changes them; a later launch (settings read back from the file) keeps them.
        settings.setString(QStringLiteral("NOTIFICATION_REMOTE_BEGIN_TIME"), QStringLiteral("22:00"));
        settings.setBool(QStringLiteral("NOTIFICATION_REMOTE_IS_OPEN_SYSTEM"), false);
        // The changes have to reach the file before the reset, because the second launch reads
        // them from there. After the reset the checks call Settings::standard() again instead of
        // using the reference taken above.
        QVERIFY(settings.sync());
        Settings::reset();
        Util::lanchInitOnceUserDefalut();
        QCOMPARE(Settings::standard().stringValue(QStringLiteral("NOTIFICATION_REMOTE_BEGIN_TIME")), QStringLiteral("22:00"));
        // The fallback is true, so this passes only if false is really stored; a missing key would
        // fail.
        QVERIFY(!Settings::standard().boolValue(QStringLiteral("NOTIFICATION_REMOTE_IS_OPEN_SYSTEM"), true));

        // A login resets the four values and leaves the quiet-hours switch alone.
        Settings::standard().setBool(QStringLiteral("NOTIFICATION_REMOTE_IS_OPEN"), true);
        Util::initRemoteNotificationUserdefault();
        QCOMPARE(Settings::standard().stringValue(QStringLiteral("NOTIFICATION_REMOTE_BEGIN_TIME")), QStringLiteral("00:00"));
        QVERIFY(Settings::standard().boolValue(QStringLiteral("NOTIFICATION_REMOTE_IS_OPEN_SYSTEM")));
        QVERIFY(Settings::standard().boolValue(QStringLiteral("NOTIFICATION_REMOTE_IS_OPEN")));
    }

private:
    std::unique_ptr<TestEnv> m_env;
};

KORVANE_TEST_MAIN(TestUtil)
#include "tst_util.moc"
