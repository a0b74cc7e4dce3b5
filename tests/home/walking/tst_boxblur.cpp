#include "home/walking/boxblur.h"
#include "support/testmain.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

namespace {

/// The blur as written down: each value the rounded average of the window around it, those
/// outside the line counting as 0.
std::vector<uchar> blurredByHand(const std::vector<uchar> &values, int radius)
{
    const int count = int(values.size());
    const int window = 2 * radius + 1;
    std::vector<uchar> out(values.size());
    for (int i = 0; i < count; ++i) {
        int sum = 0;
        for (int j = i - radius; j <= i + radius; ++j)
            sum += j >= 0 && j < count ? values[size_t(j)] : 0;
        out[size_t(i)] = uchar((sum + window / 2) / window);
    }
    return out;
}

} // namespace

class TestBoxBlur : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The glow's blur divides by multiplying: it must round as a division does for every sum a
    // window can hold, full windows of 255 included, and keep to its line's values.
    void blursAsTheAverageOfEachWindow_data()
    {
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("stride");
        QTest::addColumn<bool>("full");
        // The count's glow reaches 2 points: a radius of 1 at a ratio of 1 and 2, 3 at 3.
        QTest::newRow("radius 1, a row") << 1 << 40 << 1 << false;
        QTest::newRow("radius 1, a column") << 1 << 70 << 41 << false;
        QTest::newRow("radius 3, a column") << 3 << 70 << 41 << false;
        QTest::newRow("radius 3, every value 255") << 3 << 40 << 1 << true;
        QTest::newRow("a line shorter than the window") << 5 << 4 << 1 << false;
        QTest::newRow("one value") << 2 << 1 << 1 << true;
        QTest::newRow("a wide window of 255s") << 200 << 600 << 3 << true;
    }
    void blursAsTheAverageOfEachWindow()
    {
        QFETCH(int, radius);
        QFETCH(int, count);
        QFETCH(int, stride);
        QFETCH(bool, full);
        QRandomGenerator random(radius * 1000 + count);
        std::vector<uchar> values(static_cast<size_t>(count));
        for (uchar &value : values)
            value = full ? 255 : uchar(random.bounded(256));
        // Laid out @p stride apart, with other values between them that must stay as they are.
        std::vector<uchar> bytes(size_t(count) * size_t(stride), 7);
        for (int i = 0; i < count; ++i)
            bytes[size_t(i) * size_t(stride)] = values[size_t(i)];

        std::vector<int> scratch(3, -1); // as another line left it
        BoxBlur::line(bytes.data(), count, stride, radius, scratch);
        const std::vector<uchar> expected = blurredByHand(values, radius);
        for (int i = 0; i < count * stride; ++i) {
            const uchar want = i % stride == 0 ? expected[size_t(i / stride)] : uchar(7);
            QVERIFY2(bytes[size_t(i)] == want,
                     qPrintable(QStringLiteral("byte %1: %2, not %3").arg(i).arg(bytes[size_t(i)]).arg(want)));
        }
    }
};

KORVANE_TEST_APPLESS_MAIN(TestBoxBlur)
#include "tst_boxblur.moc"
