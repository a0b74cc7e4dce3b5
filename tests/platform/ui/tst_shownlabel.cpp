#include "platform/ui/appfont.h"
#include "platform/ui/colouremoji.h"
#include "platform/ui/laidouttext.h"
#include "platform/ui/outsidetext.h"
#include "platform/ui/shownlabel.h"
#include "support/drawncolours.h"
#include "support/testmain.h"

#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QTextLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// One letter carrying 800,000 combining marks, as a login reply may name a member: laid
// out whole, it would hold the Me tab for seconds.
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
    QVERIFY(QTest::qWaitForWindowExposed(widget, int(TestWait::kTimeout.count())));
}

// What a render of @p widget into an image of @p ratio draws, on nothing (transparent).
QImage renderedAt(QWidget &widget, qreal ratio)
{
    QImage image((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// @p label showing @p text in black at 23 px from its top left, 160 x 40.
void setBlackLine(ShownLabel &label, const QString &text)
{
    label.setStyleSheet(u"color: black; font-size: 23px;"_s);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label.resize(160, 40);
    label.setText(text);
}

// One line of @p text in black, as Qt's own layout draws it @p width wide from the top left
// of a transparent image of @p like's size and ratio.
QImage oneLineAsQtDrawsIt(const QString &text, const QFont &font, int width, const QImage &like)
{
    QImage expected(like.size(), QImage::Format_ARGB32_Premultiplied);
    expected.setDevicePixelRatio(like.devicePixelRatio());
    expected.fill(Qt::transparent);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine().setLineWidth(width);
    layout.endLayout();
    QPainter painter(&expected);
    painter.setPen(Qt::black);
    layout.draw(&painter, QPointF(0, 0));
    painter.end();
    return expected;
}

// The pixels of two images of one size that differ by more than a rounding in any channel.
int pixelsApart(const QImage &a, const QImage &b)
{
    int apart = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            apart += most > 24 ? 1 : 0;
        }
    }
    return apart;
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
        // A long text first, cheap to lay out whole: a label that measured or drew it uncut
        // is caught by the text it laid out, not by the time it took.
        const QString longText = u"走 "_s.repeated(3000);
        const QString cut = OutsideText::shortened(longText, wraps ? OutsideText::kMaxBodyLength : OutsideText::kMaxLength);
        set(longText);
        QVERIFY(label.sizeHint().isValid());
        QCOMPARE(label.measuredText(), cut);
        QVERIFY(label.heightForWidth(300) > 0);
        QCOMPARE(label.measuredText(), cut);
        label.grab();
        QCOMPARE(label.drawnText(), cut);

        set(stacked());
        QCOMPARE(label.shownText(), stackedShown());
        if (!throughQLabel)
            QCOMPARE(label.text(), stackedShown());
        // Measured and drawn as cut: one line, and the text laid out is the cut one.
        QVERIFY(label.sizeHint().height() < 2 * label.fontMetrics().height());
        QCOMPARE(label.measuredText(), stackedShown());
        QVERIFY(label.heightForWidth(300) < 2 * label.fontMetrics().height());
        QCOMPARE(label.measuredText(), stackedShown());
        showNow(&label);
        label.grab();
        QCOMPARE(label.drawnText(), stackedShown());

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

    // Emoji are drawn from pictures made once, standing in the text's layout for the emoji
    // the colour face would shape: the lines, widths and heights are those of Qt's own
    // layout of the text in the colour face, so a row measures what its label draws.
    void emojiAreLaidOutAsTheColourFaceLaysThemOut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a post") << u"走了一万步😀❤️☺️☀️"_s;
        QTest::newRow("one emoji") << u"😀"_s;
        QTest::newRow("sequences: a tone, a family, a flag, a keycap")
            << u"hello😀world 👍🏽 family 👨‍👩‍👧 flag 🇨🇳 keycap 1️⃣ end"_s;
        QTest::newRow("a run of emoji that wraps") << u"今天天气很好"_s + u"😀"_s.repeated(30) + u"，我们一起去走路吧！abc def 😂🤣😊"_s;
        QTest::newRow("paragraphs") << u"line one 😀\n\nline three ⚡ x ✈️"_s;
        QTest::newRow("no emoji") << u"plain text, wrap wrap wrap wrap 走走走"_s;
    }
    void emojiAreLaidOutAsTheColourFaceLaysThemOut()
    {
        QFETCH(QString, text);
        for (const int size : {11, 13, 17, 24}) {
            for (const qreal width : {60.0, 150.0, 331.0}) {
                for (const auto wrap : {QTextOption::WrapAtWordBoundaryOrAnywhere, QTextOption::WordWrap}) {
                    QFont font;
                    font.setPixelSize(size);
                    QTextOption option;
                    option.setWrapMode(wrap);
                    QSizeF drawn(0, 0);
                    int lines = 0;
                    qreal firstHeight = 0;
                    for (const QString &paragraph : text.split(u'\n')) {
                        QTextLayout layout(paragraph, font);
                        layout.setTextOption(option);
                        layout.setFormats(ColourEmoji::formats(paragraph));
                        layout.beginLayout();
                        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                            line.setLineWidth(width);
                            if (lines == 0)
                                firstHeight = line.height();
                            drawn.rheight() += line.height();
                            drawn.setWidth(std::max(drawn.width(), line.naturalTextWidth()));
                            ++lines;
                        }
                        layout.endLayout();
                    }
                    const LaidOutText laid(text, font, width, option, {});
                    const QByteArray where = QByteArray::number(size) + " px, " + QByteArray::number(width) + " wide";
                    QVERIFY2(laid.lineCount() == lines, where);
                    QVERIFY2(laid.size() == drawn, where);
                    QVERIFY2(laid.firstLineHeight() == firstHeight, where);
                }
            }
        }
    }

    // A measure capped at a height lays out the lines down to it, not the text below.
    void aCappedMeasureStopsAtItsCap()
    {
        QFont font;
        font.setPixelSize(12);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        LaidOutText::Spacing spacing;
        spacing.stopAt = 100;
        const QString text = (u"步"_s.repeated(300) + u"\n"_s).repeated(7);
        const LaidOutText capped(text, font, 100, option, spacing);
        QVERIFY(capped.stopped());
        QVERIFY(capped.size().height() >= 100);
        QVERIFY(capped.size().height() < 100 + 2 * QFontMetricsF(font).height());
        QVERIFY2(capped.lineCount() < 10, QByteArray::number(capped.lineCount()));
        const LaidOutText whole(text, font, 100, option, {});
        QVERIFY(!whole.stopped());
        QVERIFY(whole.lineCount() > 200);
    }

    // An emoji is laid out in the colour face and drawn into a picture once per face and
    // size; a label laid out once is painted again without a layout.
    void emojiAreShapedOnceAndALabelIsLaidOutOnce()
    {
        const QString text = u"走了一万步🥾🏞️🌲🦔"_s; // emoji no other test lays out
        const auto show = [&](ShownLabel &label) {
            label.setWordWrap(true);
            label.setStyleSheet(u"font-size: 21px;"_s);
            label.resize(200, 80);
            label.setText(text);
            showNow(&label);
        };
        ShownLabel first;
        show(first);
        const int shaped = LaidOutText::emojiShaped();
        const int pictures = LaidOutText::picturesMade();
        QVERIFY(DrawnColours::colouredPixels(&first) > 20);
        const int laidOut = LaidOutText::laidOutCount();
        for (int i = 0; i < 3; ++i) {
            first.repaint();
            QVERIFY(first.heightForWidth(200) > 0);
        }
        // Out of sight it lets the picture of its lines go, not the lines: shown again, it
        // paints the same without laying them out again.
        const QImage painted = first.grab().toImage();
        first.hide();
        showNow(&first);
        QCOMPARE(first.grab().toImage(), painted);
        QCOMPARE(LaidOutText::laidOutCount(), laidOut);
        // Another label of the same text and face: laid out, but no emoji shaped or drawn anew.
        ShownLabel second;
        show(second);
        QVERIFY(DrawnColours::colouredPixels(&second) > 20);
        QCOMPARE(LaidOutText::emojiShaped(), shaped);
        QCOMPARE(LaidOutText::picturesMade(), pictures);
        // A new text lays out again.
        first.setText(text + u"!"_s);
        first.grab();
        QVERIFY(LaidOutText::laidOutCount() > laidOut);
    }

    // A label paints again from the picture of its lines while nothing changed: a new text,
    // colour or pixel ratio draws anew, as a label made with them draws.
    void aChangedLabelPaintsWhatAFreshOnePaints_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<qreal>("ratio");
        const QString text = u"走了一万步😀"_s;
        QTest::newRow("another text of the same size") << u"跑了两万步😀"_s << u"#333333"_s << 1.0;
        QTest::newRow("another colour") << text << u"#d0021b"_s << 1.0;
        QTest::newRow("another pixel ratio") << text << u"#333333"_s << 2.0;
    }
    void aChangedLabelPaintsWhatAFreshOnePaints()
    {
        QFETCH(QString, text);
        QFETCH(QString, colour);
        QFETCH(qreal, ratio);
        const auto set = [](ShownLabel &label, const QString &text, const QString &colour) {
            label.setStyleSheet(u"color: %1; font-size: 17px;"_s.arg(colour));
            label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label.resize(200, 30);
            label.setText(text);
        };
        ShownLabel label;
        set(label, u"走了一万步😀"_s, u"#333333"_s);
        renderedAt(label, 1);
        set(label, text, colour);
        const QImage changed = renderedAt(label, ratio);
        QCOMPARE(label.drawnText(), text);
        ShownLabel fresh;
        set(fresh, text, colour);
        QVERIFY(changed == renderedAt(fresh, ratio));
    }

    // Painted at a pixel ratio other than its window's (a render into an image of twice the
    // pixels), a label draws its text as Qt's own layout draws it at that ratio: sharp, not a
    // picture made for another ratio and stretched. It was painted at 1 first, so neither its
    // picture nor its emoji's is made for 2 already.
    void aLabelDrawsAtTheRatioItIsPaintedAt()
    {
        const QString text = u"走了一万步 ok"_s;
        ShownLabel label;
        setBlackLine(label, text);
        renderedAt(label, 1);
        const QImage drawn = renderedAt(label, 2);
        QCOMPARE(pixelsApart(drawn, oneLineAsQtDrawsIt(text, label.font(), label.width(), drawn)), 0);

        // An emoji's picture is made for each ratio it is drawn at: drawn at 2 after 1, it is
        // drawn as where it is drawn at 2 first. The second label's face differs only in its
        // word spacing, which spaces no emoji, so its emoji has pictures of its own.
        const auto emojiLabel = [](ShownLabel &label, qreal wordSpacing) {
            QFont font;
            font.setPixelSize(27); // a size no other test draws
            font.setWordSpacing(wordSpacing);
            label.setFont(font);
            label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label.resize(40, 40);
            label.setText(u"🦔"_s);
        };
        ShownLabel first;
        emojiLabel(first, 0);
        const int pictures = LaidOutText::picturesMade();
        renderedAt(first, 1);
        QCOMPARE(LaidOutText::picturesMade(), pictures + 1);
        const QImage emoji = renderedAt(first, 2);
        QCOMPARE(LaidOutText::picturesMade(), pictures + 2);
        ShownLabel second;
        emojiLabel(second, 1);
        QCOMPARE(pixelsApart(emoji, renderedAt(second, 2)), 0);
    }

    // A label's first paint draws its lines through a picture all labels share, a later one
    // through a picture of its own: both show its own lines alone, whatever a larger label
    // drew into the shared one before, pixel for pixel alike.
    void aLabelPaintsAgainWhatItPaintedFirst_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("at 1") << 1.0;
        QTest::newRow("at 2") << 2.0;
    }
    void aLabelPaintsAgainWhatItPaintedFirst()
    {
        QFETCH(qreal, ratio);
        ShownLabel larger;
        larger.setStyleSheet(u"color: #d0021b; font-size: 30px;"_s);
        larger.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        larger.setWordWrap(true);
        larger.resize(300, 200);
        larger.setText(u"今日步数已由其他计步方式上传 8848 步"_s);
        renderedAt(larger, ratio);

        const QString text = u"走了 8848 步"_s;
        ShownLabel label;
        setBlackLine(label, text);
        const QImage first = renderedAt(label, ratio);
        QVERIFY(first == renderedAt(label, ratio));
        QCOMPARE(pixelsApart(first, oneLineAsQtDrawsIt(text, label.font(), label.width(), first)), 0);
    }

    // A label keeps a picture of its glyphs only, not of its whole width: wherever its lines
    // stand in a wide label, and at either ratio, it draws what Qt's own layout draws there.
    void aWideLabelDrawsItsLinesWhereTheyStand_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<qreal>("ratio");
        for (const qreal ratio : {1.0, 2.0}) {
            const QByteArray at = ratio == 1 ? "at 1" : "at 2";
            QTest::newRow("left, " + at) << int(Qt::AlignLeft) << false << ratio;
            QTest::newRow("centred, " + at) << int(Qt::AlignHCenter) << false << ratio;
            QTest::newRow("right, " + at) << int(Qt::AlignRight) << false << ratio;
            QTest::newRow("centred, two lines, " + at) << int(Qt::AlignHCenter) << true << ratio;
        }
    }

    void aWideLabelDrawsItsLinesWhereTheyStand()
    {
        QFETCH(int, alignment);
        QFETCH(bool, wrap);
        QFETCH(qreal, ratio);
        const QString text = wrap ? u"今日步数已由其他计步方式上传 8848 步"_s : u"今日步数 8848"_s;
        ShownLabel label;
        label.setStyleSheet(u"color: black; font-size: 23px;"_s);
        label.setAlignment(Qt::Alignment(alignment) | Qt::AlignTop);
        label.setWordWrap(wrap);
        label.resize(wrap ? 230 : 330, 80);
        label.setText(text);
        const QImage drawn = renderedAt(label, ratio);

        QImage expected(drawn.size(), QImage::Format_ARGB32_Premultiplied);
        expected.setDevicePixelRatio(ratio);
        expected.fill(Qt::transparent);
        QTextLayout layout(text, label.font());
        QTextOption option{Qt::Alignment(alignment)};
        option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
        layout.setTextOption(option);
        const qreal leading = QFontMetricsF(label.font()).leading();
        qreal y = 0;
        int lines = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++lines) {
            line.setLineWidth(label.width());
            line.setPosition(QPointF(0, y));
            y += std::ceil(line.ascent() + line.descent()) + leading;
        }
        layout.endLayout();
        QCOMPARE(lines, wrap ? 2 : 1);
        QPainter painter(&expected);
        painter.setPen(Qt::black);
        layout.draw(&painter, QPointF(0, 0));
        painter.end();
        QCOMPARE(pixelsApart(drawn, expected), 0);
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

    // Labels side by side that take the baseline alignment draw figures where they stand
    // after a caption or an emoji in one line: on one baseline, whatever the faces, at any
    // size and height.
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

KORVANE_TEST_MAIN(TestShownLabel)

#include "tst_shownlabel.moc"
