/*
 * Drives the small widgets directly, with key presses, clicks and layout calls, and reads the
 * outcome from their accessors without comparing pixels. The emoji test calls a free function that
 * finds the stretches of a text to be drawn as colour emoji. Tests that depend on painting show
 * the widget and wait for its window first, while the layout and progress tests need no visible
 * window.
 */
#include "platform/ui/colouremoji.h"
#include "shell/widgets/customimageview.h"
#include "shell/widgets/customizedbutton.h"
#include "shell/widgets/fqbutton.h"
#include "shell/widgets/fqplaceholdertextview.h"
#include "shell/widgets/progressview.h"
#include "support/fingertap.h"
#include "support/testmain.h"

#include <QLabel>
#include <QTest>

namespace {
// Receives the taps of a CustomImageView. The size alone is kept, which is enough to tell that a
// tap arrived and which pixmap came with it.
class TapRecorder final : public QObject, public CustomImageViewDelegate
{
public:
    void finishClickImageViewWithImage(const QPixmap &image) override { sizes << image.size(); }
    QList<QSize> sizes;
};
} // namespace

class TestSmallViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void placeholderFollowsTheText()
    {
        FQPlaceHolderTextView view;
        view.resize(300, 120);
        view.setPlaceholder(QStringLiteral("请输入动态（不超过140字）"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, int(TestWait::kTimeout.count())));
        // Paints at once instead of through the event loop, so the checks below see the state
        // after a paint.
        view.repaint();
        QVERIFY(view.isPlaceholderShown());
        QCOMPARE(view.placeHolderLabel()->text(), QStringLiteral("请输入动态（不超过140字）"));

        view.setFocus();
        QTest::keyClicks(&view, QStringLiteral("a"));
        QVERIFY(!view.isPlaceholderShown());
        QTest::keyClick(&view, Qt::Key_Backspace);
        QVERIFY(view.isPlaceholderShown());
        // Text set by the program has to switch the placeholder just as typing does, in both
        // directions.
        view.setText(QStringLiteral("x"));
        QVERIFY(!view.isPlaceholderShown());
        view.setText(QString());
        QVERIFY(view.isPlaceholderShown());
    }

    // A run is a start and a length in UTF-16 units, not in characters. A face such as the one
    // between the Han characters lies outside the basic plane and takes two units, hence {1, 2}.
    void emojiRuns_data()
    {
        using Runs = QList<std::pair<int, int>>;
        QTest::addColumn<QString>("text");
        QTest::addColumn<Runs>("runs");
        QTest::newRow("text alone") << QStringLiteral("走了 12345 步 ★ ✓ © #1") << Runs{};
        QTest::newRow("a face between Han") << QStringLiteral("好😀啊") << Runs{{1, 2}};
        QTest::newRow("two in a row are one run") << QStringLiteral("a😀💪") << Runs{{1, 4}};
        QTest::newRow("a symbol that is emoji by default") << QStringLiteral("⚡x") << Runs{{0, 1}};
        // The heart is one unit and the variation selector U+FE0F after it another, so the run has
        // length 2. With U+FE0E, the selector for text, there is no run at all.
        QTest::newRow("a symbol asked for as emoji") << QStringLiteral("❤️!") << Runs{{0, 2}};
        QTest::newRow("the same symbol written bare") << QStringLiteral("❤!") << Runs{{0, 1}};
        QTest::newRow("bare face and sun") << QStringLiteral("好☺☀") << Runs{{1, 2}};
        QTest::newRow("the same symbol asked for as text") << QStringLiteral("❤\uFE0E!") << Runs{};
        QTest::newRow("ticks, crosses and arrows stay text") << QStringLiteral("✔ ✖ ➡ ↔ ™") << Runs{};
        QTest::newRow("skin tone") << QStringLiteral("👍🏽") << Runs{{0, 4}};
        // Three people of two units each and two joiners of one unit each: 3 * 2 + 2 = 8. The
        // joiners have to stay inside the run, or the family would fall apart into three faces.
        QTest::newRow("joined family") << QStringLiteral("👨‍👩‍👧") << Runs{{0, 8}};
        // The digit, U+FE0F and the enclosing keycap U+20E3 make three units. The bare 2 behind
        // them is not part of the run.
        QTest::newRow("keycap") << QStringLiteral("1️⃣2") << Runs{{0, 3}};
        QTest::newRow("flag") << QStringLiteral("🇨🇳") << Runs{{0, 4}};
    }
    void emojiRuns()
    {
        using Runs = QList<std::pair<int, int>>;
        QFETCH(QString, text);
        // The alias is needed here: the comma in std::pair<int, int> would split the macro's
        // argument in two.
        QFETCH(Runs, runs);
        QCOMPARE(ColourEmoji::emojiRuns(text), runs);
    }

    void emptyPlaceholderNeverShows()
    {
        FQPlaceHolderTextView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, int(TestWait::kTimeout.count())));
        view.repaint();
        view.setText(QString());
        // Without a placeholder text the label is not even created, neither by painting nor by
        // setting the text.
        QVERIFY(!view.placeHolderLabel());
        QVERIFY(!view.isPlaceholderShown());
    }

    // The stored progress is held to 0 to 1, while the drawn fraction stays within 0.000001 to
    // 0.999999. A full ring therefore sweeps 359.99964 degrees and an empty one 0.00036, never
    // exactly 360 or 0.
    void progressIsClamped_data()
    {
        QTest::addColumn<float>("given");
        QTest::addColumn<float>("kept");
        QTest::addColumn<double>("sweep");
        QTest::newRow("over") << 1.5f << 1.0f << 0.999999 * 360;
        QTest::newRow("whole") << 1.0f << 1.0f << 0.999999 * 360;
        QTest::newRow("half") << 0.5f << 0.5f << 180.0;
        QTest::newRow("zero") << 0.0f << 0.0f << 0.000001 * 360;
        QTest::newRow("below") << -0.2f << 0.0f << 0.000001 * 360;
        // NaN compares false with both limits, so clamping by comparison alone would let it
        // through. It has to count as no progress.
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0.0f << 0.000001 * 360;
    }

    void progressIsClamped()
    {
        QFETCH(float, given);
        QFETCH(float, kept);
        QFETCH(double, sweep);
        ProgressView view;
        view.resize(40, 40);
        view.setProgress(given);
        QCOMPARE(view.progress(), kept);
        // The tolerance is far smaller than the 0.00036 degrees that separate the limits from 0
        // and 360, so a sweep of exactly 360 would fail.
        QVERIFY(qAbs(view.sweepDegrees() - sweep) < 1e-6);
        view.grab(); // drawing never fails
    }

    void imageTapReachesTheDelegateOnlyWithAnImage()
    {
        // Declared before the view and so destroyed after it, which keeps the delegate alive as
        // long as the view that was given it.
        TapRecorder recorder;
        CustomImageView view;
        view.resize(50, 50);
        view.setDelegate(&recorder);
        QTest::mouseClick(&view, Qt::LeftButton);
        QVERIFY(recorder.sizes.isEmpty());
        QPixmap image(10, 12);
        image.fill(Qt::red);
        view.setImage(image);
        QTest::mouseClick(&view, Qt::LeftButton);
        // Exactly one entry: the first click, made without an image, left nothing behind. The size
        // is the pixmap's own, not the view's 50 x 50.
        QCOMPARE(recorder.sizes, QList<QSize>{QSize(10, 12)});
    }

    void buttonsLayOutImageAndTitle()
    {
        QPixmap icon(20, 20);
        icon.fill(Qt::blue);
        CustomizedButton stacked;
        stacked.resize(80, 80);
        stacked.setImage(icon);
        stacked.setText(QStringLiteral("设置"));
        const QRect image = stacked.imageRectForContentRect(stacked.rect());
        const QRect title = stacked.titleRectForContentRect(stacked.rect());
        QCOMPARE(image.size(), QSize(20, 20));
        // QRect::bottom() is the last row inside the rectangle, not the one after it, hence the
        // extra 1. With an image on rows 10 to 29, a title starting right below at 30 would have a
        // gap of 0.
        QCOMPARE(title.top() - image.bottom() - 1, CustomizedButton::kGap);

        FQGridButton grid;
        grid.resize(80, 75);
        // The height of 75 is divided without a gap: 55 for the image and the remaining 20 for the
        // title, both over the full width.
        QCOMPARE(grid.imageRectForContentRect(grid.rect()), QRect(0, 0, 80, 55));
        QCOMPARE(grid.titleRectForContentRect(grid.rect()), QRect(0, 55, 80, 20));

        FQButton fixed;
        fixed.setIconRect(QRect(1, 2, 3, 4));
        fixed.setTitleRect(QRect(5, 6, 7, 8));
        // Rectangles set by hand are returned as they are, whatever content rectangle is passed
        // in.
        QCOMPARE(fixed.imageRectForContentRect(QRect(0, 0, 100, 100)), QRect(1, 2, 3, 4));
        QCOMPARE(fixed.titleRectForContentRect(QRect(0, 0, 100, 100)), QRect(5, 6, 7, 8));
    }
};

KORVANE_TEST_MAIN(TestSmallViews)
#include "tst_smallviews.moc"
