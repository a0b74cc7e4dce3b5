#include "platform/ui/appfont.h"
#include "platform/ui/colouremoji.h"
#include "platform/ui/outsidetext.h"
#include "platform/ui/shownlabel.h"
#include "support/drawncolours.h"

#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// One letter carrying 800,000 combining marks, as a login reply once named a member:
// laid out whole, it froze the Me tab for seconds.
QString stacked()
{
    return u"e"_s + QString(800000, QChar(0x0301));
}

QString stackedShown()
{
    return u"e"_s + QString(OutsideText::kMaxMarksPerCharacter, QChar(0x0301)) + QChar(0x2026);
}

void showNow(QWidget *widget)
{
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
}

} // namespace

/// The label of outside text: cut however its text arrives, measured and drawn as cut,
/// emoji in the colour face; and the fields' colour emoji.
class TestShownLabel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppFont::apply(); }

    void cutHoweverTheTextArrives_data()
    {
        QTest::addColumn<bool>("wraps");
        QTest::addColumn<bool>("throughQLabel");
        QTest::newRow("a line, set on the label") << false << false;
        QTest::newRow("a line, set through a QLabel pointer") << false << true;
        QTest::newRow("a body, set on the label") << true << false;
        QTest::newRow("a body, set through a QLabel pointer") << true << true;
    }
    void cutHoweverTheTextArrives()
    {
        QFETCH(bool, wraps);
        QFETCH(bool, throughQLabel);
        ShownLabel label;
        QCOMPARE(label.textFormat(), Qt::PlainText);
        label.setWordWrap(wraps);
        label.resize(300, 200);
        const auto set = [&](const QString &text) {
            if (throughQLabel)
                static_cast<QLabel &>(label).setText(text);
            else
                label.setText(text);
        };
        set(stacked());
        QCOMPARE(label.shownText(), stackedShown());
        if (!throughQLabel)
            QCOMPARE(label.text(), stackedShown());
        // Measured and drawn as cut: one line.
        QVERIFY(label.sizeHint().height() < 2 * label.fontMetrics().height());
        QVERIFY(label.heightForWidth(300) < 2 * label.fontMetrics().height());
        showNow(&label);
        label.repaint();

        // The honest neighbour is shown as it is.
        const QString name = u"张三 Zhang"_s;
        set(name);
        QCOMPARE(label.shownText(), name);
        QCOMPARE(label.text(), name);
    }

    void aLineAndABodyKeepTheirBounds()
    {
        const QString longText = u"走"_s.repeated(5000);
        ShownLabel line;
        line.setText(longText);
        QCOMPARE(line.shownText().size(), OutsideText::kMaxLength);
        QVERIFY(line.shownText().endsWith(QChar(0x2026)));
        ShownLabel body;
        body.setWordWrap(true);
        body.setText(longText);
        QCOMPARE(body.shownText().size(), OutsideText::kMaxBodyLength);
    }

    void emojiAreDrawnInColour_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("coloured");
        // The Latin face has outlines of its own for these: drawn from it, they are grey.
        QTest::newRow("grinning face") << u"好😀"_s << true;
        QTest::newRow("heart") << u"好❤️"_s << true;
        QTest::newRow("smiling face") << u"好☺️"_s << true;
        QTest::newRow("sun") << u"好☀️"_s << true;
        QTest::newRow("bare heart, face and sun, as people type them") << u"好❤☺☀"_s << true;
        QTest::newRow("thumbs up, which only the emoji face has") << u"好👍"_s << true;
        QTest::newRow("text and symbols stay text") << u"走了 12345 步 ★ ✓ #1"_s << false;
    }
    void emojiAreDrawnInColour()
    {
        QFETCH(QString, text);
        QFETCH(bool, coloured);
        for (const bool wraps : {false, true}) {
            ShownLabel label;
            label.setWordWrap(wraps);
            label.setStyleSheet(u"color: #333333; font-size: 20px;"_s);
            label.resize(200, 40);
            label.setText(text);
            showNow(&label);
            if (coloured)
                QVERIFY2(DrawnColours::colouredPixels(&label) > 20, qPrintable(text));
            else
                QCOMPARE(DrawnColours::colouredPixels(&label), 0);
        }
    }

    void aLineOfEmojiIsMeasuredInTheEmojiFace()
    {
        ShownLabel label;
        label.setText(u"😀"_s);
        QFont emoji = label.font();
        emoji.setFamilies({AppFont::emojiFamily()});
        QVERIFY(label.sizeHint().height() >= QFontMetrics(emoji).height());
        QVERIFY(label.sizeHint().width() >= QFontMetrics(emoji).horizontalAdvance(u"😀"_s) - 1);
    }

    // Seen: figures beside a Chinese caption sat 2-4 px above it. Labels side by side that
    // take the baseline alignment draw figures where they stand after a caption or an emoji
    // in one line: on one baseline, whatever the faces, at any size and height.
    void sideBySideTextsShareABaseline_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("height");
        for (const QString &before : {u"每日目标："_s, u"😀"_s, u"Ag"_s})
            for (const auto &[size, height] : {std::pair(13, 18), std::pair(15, 50), std::pair(12, 14)})
                QTest::addRow("%s %dpx in %d", qPrintable(before), size, height) << before << size << height;
    }
    void sideBySideTextsShareABaseline()
    {
        QFETCH(QString, before);
        QFETCH(int, pixelSize);
        QFETCH(int, height);
        const auto figuresBottom = [&](const QString &text, int fromX) {
            ShownLabel label(text);
            label.setStyleSheet(u"color: black; background: white; font-size: %1px;"_s.arg(pixelSize));
            label.setAlignment(Qt::AlignLeft | Qt::AlignBaseline);
            label.resize(300, height);
            const QImage image = label.grab().toImage();
            for (int y = image.height() - 1; y >= 0; --y)
                for (int x = fromX; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 160)
                        return y;
            return -1;
        };
        QFont font;
        font.setPixelSize(pixelSize);
        const int figuresStart = QFontMetrics(font).horizontalAdvance(before) + 2;
        const int alone = figuresBottom(u"8000"_s, 0);
        QVERIFY(alone > 0);
        QCOMPARE(alone, figuresBottom(before + u"8000"_s, figuresStart));
    }

    void aFieldDrawsEmojiInColour()
    {
        QLineEdit field;
        field.setStyleSheet(u"color: #333333; font-size: 20px;"_s);
        field.resize(200, 40);
        ColourEmoji::keepInField(&field);
        showNow(&field);
        field.setText(u"好😀"_s);
        QVERIFY(DrawnColours::colouredPixels(&field) > 20);
        QCOMPARE(field.text(), u"好😀"_s);

        // Typed before other text: in colour, the text as typed.
        field.setFrame(false); // a focused frame is drawn in the accent colour
        field.setFocus();
        field.setText(u"走"_s);
        QCOMPARE(DrawnColours::colouredPixels(&field), 0);
        field.setCursorPosition(0);
        QInputMethodEvent commit; // as the phone's keyboard types an emoji
        commit.setCommitString(u"👍"_s);
        QCoreApplication::sendEvent(&field, &commit);
        QCOMPARE(field.text(), u"👍走"_s);
        QVERIFY(DrawnColours::colouredPixels(&field) > 20);

        // A secret field keeps its text and shows no emoji.
        QLineEdit secret;
        ColourEmoji::keepInField(&secret);
        secret.setEchoMode(QLineEdit::Password);
        secret.setText(u"pa😀ss"_s);
        QCOMPARE(secret.text(), u"pa😀ss"_s);
    }
};

QTEST_MAIN(TestShownLabel)

#include "tst_shownlabel.moc"
