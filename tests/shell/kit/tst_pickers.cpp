#include "support/manualclock.h"
#include "platform/ui/appfont.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/jpegscans.h"
#include "platform/ui/progresshud.h"
#include "shell/kit/actionsheet.h"
#include "shell/kit/albumpicker.h"
#include "shell/kit/arealist.h"
#include "shell/kit/datepickerview.h"
#include "shell/kit/fqpickerview.h"
#include "shell/kit/fqpopoverview.h"
#include "shell/kit/imagepicker.h"
#include "shell/kit/photoreader.h"
#include "shell/kit/pickerwheel.h"
#include "shell/kit/pickerwheels.h"
#include "support/cameraphoto.h"
#include "support/fingertap.h"
#include "support/grab.h"
#include "support/phonescreen.h"
#include "support/testmain.h"
#include "support/testpictures.h"
#include "shell/kit/popoverfade.h"
#include "shell/kit/squarecropview.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

/// Entries "A" (2 rows), "B" (none), "C" (3 rows); records what the picker reports.
class Source : public FQPickerViewDataSource, public FQPickerViewDelegate
{
public:
    QList<int> rows{2, 0, 3};
    QList<FQIndexPath> reported;

    int numberOfSectionsInPickerView(FQPickerView *) override { return int(rows.size()); }
    int numberOfRowsInSection(FQPickerView *, int section) override { return rows.value(section); }
    QString titleForSection(FQPickerView *, int section) override { return QString(QChar('A' + section)); }
    QString iconForSection(FQPickerView *, int) override { return {}; }
    QString titleForRow(FQPickerView *, int row, int section) override
    {
        return QStringLiteral("%1%2").arg(QChar('A' + section)).arg(row);
    }
    void didSelectAtIndexPath(FQPickerView *, const FQIndexPath &indexPath) override { reported << indexPath; }
};

/// The same, as an object whose going the picker can see.
class TrackedSource final : public QObject, public Source
{
};

/// An image loader of the test's own (no disk cache) in place of the app's.
struct ScopedLoader {
    ImageLoader loader{QString()};
    ScopedLoader() { ImageLoader::setShared(&loader); }
    ~ScopedLoader() { ImageLoader::setShared(nullptr); }
    Q_DISABLE_COPY_MOVE(ScopedLoader)
};

/// A photo handed to the reader a piece at a time through a pipe, whose path the picker is
/// given: what the reader has taken of it, and that it stopped taking, can be seen.
class PipedPhoto
{
public:
    explicit PipedPhoto(const QByteArray &file)
        : m_file(file)
    {
        if (::pipe2(m_fds, O_CLOEXEC) == 0)
            ::fcntl(m_fds[1], F_SETFL, O_NONBLOCK);
        path = QStringLiteral("/proc/self/fd/%1").arg(m_fds[0]);
    }
    ~PipedPhoto()
    {
        for (const int fd : m_fds) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    Q_DISABLE_COPY_MOVE(PipedPhoto)

    /// Puts up to @p bytes more of the file in the pipe, as many as it holds; how many went.
    qint64 feed(qint64 bytes)
    {
        const ssize_t sent = ::write(m_fds[1], m_file.constData() + m_sent, size_t(std::min(bytes, m_file.size() - m_sent)));
        m_sent += std::max<ssize_t>(sent, 0);
        return sent;
    }
    /// Ends the file where it is: a reader still reading sees its end.
    void end()
    {
        if (m_fds[1] >= 0)
            ::close(m_fds[1]);
        m_fds[1] = -1;
    }
    /// Bytes in the pipe that the reader has not taken.
    int unread() const
    {
        int bytes = -1;
        return ::ioctl(m_fds[0], FIONREAD, &bytes) == 0 ? bytes : -1;
    }

    QString path;

private:
    QByteArray m_file;
    qint64 m_sent = 0;
    int m_fds[2]{-1, -1};
};

/// A folder with @p files in it, named and made newest first.
void writeNewestFirst(const QTemporaryDir &folder, const QList<QPair<QString, QByteArray>> &files)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (qsizetype i = 0; i < files.size(); ++i) {
        QFile file(folder.filePath(files.at(i).first));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(files.at(i).second) == files.at(i).second.size());
        QVERIFY(file.flush()); // a write at the close would make the file new again
        QVERIFY(file.setFileTime(now.addSecs(-i), QFileDevice::FileModificationTime));
    }
}

QRgb iconColour(const QPushButton *cell)
{
    const QIcon icon = cell->icon();
    return icon.isNull() ? 0 : icon.pixmap(8, 8).toImage().pixel(4, 4);
}

void clickRow(QListWidget *list, int row)
{
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

// A 640 x 480 photo of noise written progressive, as an encoder writes a camera's detail:
// its coded data holds hundreds of 0xff bytes, each followed by a stuffed zero.
QByteArray noisyProgressiveJpeg()
{
    QImage image(640, 480, QImage::Format_RGB32);
    quint32 seed = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.setPixel(x, y, 0xff000000u | (seed >> 8));
        }
    }
    return TestPictures::progressiveJpeg(image, 90);
}

// @p jpeg with @p end put where each scan's coded data ends, before the marker after it,
// and @p amid in the middle of each scan's coded data.
QByteArray inCodedData(QByteArray jpeg, const QByteArray &amid, const QByteArray &end)
{
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(jpeg.at(i)); };
    qsizetype scan = jpeg.indexOf("\xff\xda"_ba);
    while (scan >= 0) {
        const qsizetype start = scan + 2 + ((at(scan + 2) << 8) | at(scan + 3));
        // Coded data ends at the first 0xff that is not a stuffed zero or a restart marker.
        qsizetype stop = start;
        while (!(at(stop) == 0xff && at(stop + 1) != 0x00 && (at(stop + 1) < 0xd0 || at(stop + 1) > 0xd7)))
            ++stop;
        jpeg.insert(stop, end);
        qsizetype middle = (start + stop) / 2;
        while (at(middle - 1) == 0xff)
            ++middle;
        jpeg.insert(middle, amid);
        scan = jpeg.indexOf("\xff\xda"_ba, stop + amid.size() + end.size());
    }
    return jpeg;
}

/// The picker popover's state rules, the popover, the wheels, the sheet and the image picker.
class TestPickers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        AppFont::apply(); // the wheels are measured in the faces the app draws
    }

    void firstShowingMarksEntryZeroAndRowZero()
    {
        ScopedManualClock clock;
        QWidget view;
        view.resize(375, 667);
        Source source;
        FQPickerView picker(QRect(0, 100, 375, 300));
        picker.setNumberOfComponents(2);
        picker.setDataSource(&source);
        picker.setDelegate(&source);
        QVERIFY(!picker.selectedIndexPath());
        picker.presentPopoverFromRect({}, &view, true);
        QCOMPARE(picker.selectedIndexPath(), std::optional(FQIndexPath{0, 0}));
        QCOMPARE(picker.tableView1()->currentRow(), 0);
        QCOMPARE(picker.tableView2()->count(), 2);
        QCOMPARE(picker.tableView2()->currentRow(), 0);
        QCOMPARE(picker.geometry(), QRect(0, 100, 375, 300)); // keeps its own frame
        QCOMPARE(picker.backgroundButton()->geometry(), view.rect());
        QVERIFY(source.reported.isEmpty());
    }

    void choicesFollowTheRules()
    {
        ScopedManualClock clock;
        QWidget view;
        view.resize(375, 667);
        view.show();
        Source source;
        FQPickerView picker(QRect(0, 100, 375, 300));
        picker.setNumberOfComponents(2);
        picker.setDataSource(&source);
        picker.setDelegate(&source);
        picker.presentPopoverFromRect({}, &view, true);

        clickRow(picker.tableView1(), 0); // the entry already chosen: nothing
        QVERIFY(source.reported.isEmpty());

        clickRow(picker.tableView1(), 2); // an entry with rows waits for the right list
        QCOMPARE(picker.selectedIndexPath(), std::optional(FQIndexPath{2, -1}));
        QVERIFY(source.reported.isEmpty());
        QCOMPARE(picker.tableView2()->count(), 3);

        clickRow(picker.tableView2(), 1);
        QCOMPARE(source.reported, (QList<FQIndexPath>{{2, 1}}));

        clickRow(picker.tableView1(), 1); // no rows: row -1 at once, two components or not
        QCOMPARE(source.reported.last(), (FQIndexPath{1, -1}));
    }

    void oneComponentReportsEveryNewEntry()
    {
        ScopedManualClock clock;
        QWidget view;
        view.resize(375, 667);
        view.show();
        Source source;
        FQPickerView picker(QRect(0, 0, 200, 300));
        picker.setDataSource(&source);
        picker.setDelegate(&source);
        picker.presentPopoverFromRect({}, &view, false);
        QVERIFY(!picker.tableView2());
        clickRow(picker.tableView1(), 2);
        QCOMPARE(source.reported, (QList<FQIndexPath>{{2, -1}}));
    }

    void backgroundTouchFadesThePickerOut()
    {
        ScopedManualClock clock;
        QWidget view;
        view.resize(375, 667);
        view.show();
        Source source;
        FQPickerView picker(QRect(0, 0, 375, 300));
        picker.setDataSource(&source);
        picker.presentPopoverFromRect({}, &view, true);
        QVERIFY(picker.isVisible());
        // Both fade in from nothing.
        QCOMPARE(picker.fade()->opacity(), 0.0);
        clock->advance(175ms);
        QVERIFY(picker.fade()->opacity() > 0.3 && picker.fade()->opacity() < 0.7);
        QVERIFY(picker.graphicsEffect() && picker.backgroundButton()->graphicsEffect());
        clock->advance(200ms);
        QCOMPARE(picker.fade()->opacity(), 1.0);
        QVERIFY(!picker.graphicsEffect()); // drawn directly once shown

        QTest::mousePress(picker.backgroundButton(), Qt::LeftButton, {}, QPoint(10, 600));
        clock->advance(175ms);
        QVERIFY(picker.isVisible()); // still fading
        QVERIFY(picker.fade()->opacity() > 0.3 && picker.fade()->opacity() < 0.7);
        clock->advance(175ms);
        QVERIFY(!picker.isVisible());
        QVERIFY(!picker.backgroundButton()->isVisible());
        // Faded out, both are off the view.
        QVERIFY(!picker.parentWidget());
        QVERIFY(!picker.backgroundButton()->parentWidget());
        QVERIFY(view.findChildren<QWidget *>().isEmpty());

        // A new showing interrupts a fade: the picker stays.
        picker.presentPopoverFromRect({}, &view, true);
        picker.dismissPopoverAnimated(true);
        picker.presentPopoverFromRect({}, &view, true);
        clock->advance(1s);
        QVERIFY(picker.isVisible());
    }

    void pickerHoldsItsSourceAndDelegateWeakly()
    {
        ScopedManualClock clock;
        QWidget view;
        view.resize(375, 667);
        view.show();
        FQPickerView picker(QRect(0, 100, 375, 300));
        picker.setNumberOfComponents(2);
        {
            TrackedSource source;
            picker.setDataSource(&source);
            picker.setDelegate(&source);
            picker.presentPopoverFromRect({}, &view, true);
            QCOMPARE(picker.tableView1()->count(), 3);
        }
        // The source has gone: neither asked nor told, and nothing breaks.
        QVERIFY(!picker.dataSource());
        QVERIFY(!picker.delegate());
        picker.chooseSection(1);
        picker.chooseRow(0);
        picker.presentPopoverFromRect({}, &view, true);
        QCOMPARE(picker.tableView1()->count(), 0);
    }

    void popoverLeavesTheTop44PointsFree()
    {
        ScopedManualClock clock;
        QWidget view;
        view.resize(375, 667);
        view.show();
        FQPopoverView popover;
        popover.setGeometry(20, 100, 300, 200);
        popover.popoverFromView(&view);
        QCOMPARE(popover.backgroundButton()->geometry(), QRect(0, 44, 375, 623));
        QCOMPARE(view.childAt(QPoint(10, 20)), nullptr); // a touch there reaches the view below
        clock->advance(350ms);
        QTest::mousePress(popover.backgroundButton(), Qt::LeftButton, {}, QPoint(10, 10));
        clock->advance(175ms);
        QVERIFY(popover.fade()->opacity() > 0 && popover.fade()->opacity() < 1);
        clock->advance(175ms);
        QVERIFY(!popover.isVisible());
        QVERIFY(view.findChildren<QWidget *>().isEmpty()); // both off the view
    }

    void wheelsReportOnlyTheMembersPicks()
    {
        QList<QPair<int, int>> picks;
        PickerWheels wheels(2, [](int c) { return c == 0 ? 3 : 4; },
                            [](int r, int c) { return QStringLiteral("%1-%2").arg(c).arg(r); });
        connect(&wheels, &PickerWheels::didSelectRow, this, [&](int r, int c) { picks << qMakePair(r, c); });
        wheels.selectRow(2, 1);
        wheels.reloadComponent(1);
        QVERIFY(picks.isEmpty());
        QCOMPARE(wheels.selectedRow(1), 2);
        wheels.pick(1, 0);
        wheels.pick(1, 0);
        QCOMPARE(picks, (QList<QPair<int, int>>{{1, 0}, {1, 0}}));
        QCOMPARE(wheels.wheel(1)->itemText(3), QStringLiteral("1-3"));

        // The member turns a wheel by dragging it: a row up brings the next row into the band,
        // and a drag past the end stops at the last row; a tap above the band turns back one.
        picks.clear();
        wheels.resize(200, 5 * PickerWheel::kRowHeight);
        PickerWheel *minutes = wheels.wheel(1);
        const QPointF band(50, minutes->height() / 2.0);
        PhoneScreen::drag(minutes, band, QPointF(0, -PickerWheel::kRowHeight));
        PhoneScreen::drag(minutes, band, QPointF(0, -3 * PickerWheel::kRowHeight));
        PhoneScreen::drag(minutes, band - QPointF(0, PickerWheel::kRowHeight), QPointF(0, 0));
        QCOMPARE(picks, (QList<QPair<int, int>>{{3, 1}, {2, 1}}));
        QCOMPARE(minutes->position(), 2.0);
    }

    // The date wheels are titled in Chinese and offer no day after today: this year's month
    // wheel ends at this month and its day wheel at today. A day the new month lacks is
    // held at that month's last day; a start set by the program tells nobody.
    void dateWheelsHoldTheDateInsideTheirRange()
    {
        ScopedManualClock clock(QDateTime(QDate(2026, 3, 15), QTime(10, 0), QTimeZone("Asia/Shanghai")));
        DatePickerView picker;
        QSignalSpy changes(&picker, &DatePickerView::valueChanged);
        PickerWheels *wheels = picker.wheels();
        const int year = picker.component(DatePickerView::Part::Year);
        const int month = picker.component(DatePickerView::Part::Month);
        const int day = picker.component(DatePickerView::Part::Day);
        QCOMPARE(wheels->numberOfComponents(), 3);
        const auto shown = [&](int c) { return wheels->wheel(c)->itemText(wheels->selectedRow(c)); };
        QCOMPARE(picker.maximumDate(), QDate(2026, 3, 15));
        QCOMPARE(QStringList({shown(year), shown(month), shown(day)}), QStringList({u"2026年"_s, u"3月"_s, u"15日"_s}));
        QCOMPARE(wheels->wheel(month)->count(), 3);
        QCOMPARE(wheels->wheel(day)->count(), 15);

        picker.setDate(QDate(1990, 1, 31));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(QStringList({shown(year), shown(month), shown(day)}), QStringList({u"1990年"_s, u"1月"_s, u"31日"_s}));
        QCOMPARE(wheels->wheel(month)->count(), 12);
        wheels->pick(1, month);
        QCOMPARE(picker.date(), QDate(1990, 2, 28));
        QCOMPARE(wheels->wheel(day)->count(), 28);
        wheels->pick(wheels->wheel(year)->count() - 1, year);
        QCOMPARE(picker.date(), QDate(2026, 2, 28));
        wheels->pick(2, month);
        QCOMPARE(picker.date(), QDate(2026, 3, 15));
        QCOMPARE(shown(day), u"15日"_s);
        picker.pick(QDate(2026, 5, 1));
        QCOMPARE(picker.date(), QDate(2026, 3, 15));
        QCOMPARE(changes.count(), 4);
        QCOMPARE(changes.at(0).first().toDate(), QDate(1990, 2, 28));
    }

    // Five wheels share the narrowest screen: each holds its widest title in the band's
    // font, and the date and time read together.
    void dateAndTimeWheelsFitTheScreen_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("320") << 320;
        QTest::newRow("375") << 375;
    }
    void dateAndTimeWheelsFitTheScreen()
    {
        QFETCH(int, width);
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 41), QTimeZone("Asia/Shanghai")));
        DatePickerView picker(DatePickerView::Mode::DateAndTime);
        picker.resize(width, 216);
        picker.show();
        PickerWheels *wheels = picker.wheels();
        QCOMPARE(wheels->numberOfComponents(), 5);
        QCOMPARE(picker.dateTime(), QDateTime(QDate(2026, 12, 14), QTime(9, 41), clock->timeZone()));
        int right = 0;
        for (int c = 0; c < wheels->numberOfComponents(); ++c) {
            PickerWheel *wheel = wheels->wheel(c);
            QCOMPARE(wheel->x(), right);
            right = wheel->geometry().right() + 1;
            QFont font = wheel->font();
            font.setPixelSize(PickerWheel::kChosenPixelSize);
            const QFontMetrics metrics(font);
            for (int row = 0; row < wheel->count(); ++row)
                QVERIFY2(metrics.horizontalAdvance(wheel->itemText(row)) + 4 <= wheel->width(), qPrintable(wheel->itemText(row)));
        }
        QCOMPARE(right, width);
        QDateTime reported;
        connect(&picker, &DatePickerView::dateTimeChanged, this, [&](const QDateTime &moment) { reported = moment; });
        picker.setDateTime(QDateTime(QDate(2025, 1, 31), QTime(23, 5), clock->timeZone()));
        QVERIFY(!reported.isValid());
        wheels->pick(1, picker.component(DatePickerView::Part::Month));
        QCOMPARE(reported, QDateTime(QDate(2025, 2, 28), QTime(23, 5), clock->timeZone()));
        picker.pickTime(QTime(6, 30));
        QCOMPARE(reported, QDateTime(QDate(2025, 2, 28), QTime(6, 30), clock->timeZone()));
    }

    void actionSheetReportsIndexAndCancel()
    {
        QWidget view;
        view.resize(375, 667);
        QList<int> pressed;
        auto *sheet = ActionSheet::show(QStringLiteral("修改头像"), QStringLiteral("取消"),
                                        {QStringLiteral("从相册选取"), QStringLiteral("拍照")}, &view,
                                        [&](int i) { pressed << i; });
        QCOMPARE(sheet->cancelButtonIndex(), 2);
        QCOMPARE(sheet->buttons().at(1)->text(), QStringLiteral("拍照"));
        QTest::mouseClick(sheet->buttons().at(1), Qt::LeftButton);
        QCOMPARE(pressed, QList<int>{1});
    }

    void imagePickerCropsASquareAndRefusesUnreadableFiles()
    {
        QTemporaryDir dir;
        QImage wide(400, 200, QImage::Format_RGB32);
        wide.fill(Qt::red);
        const QString good = dir.filePath(QStringLiteral("wide.png"));
        QVERIFY(wide.save(good));
        const QString bad = dir.filePath(QStringLiteral("bad.jpg"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        f.close();

        ScopedLoader loader;
        QWidget view;
        view.resize(375, 667);
        QString next = good;
        ImagePicker::setFileChooser([&](QWidget *, std::function<void(const QString &)> done) { done(next); });
        QImage picked;
        bool unreadable = false;
        auto *picker = ImagePicker::present(ImagePicker::Source::PhotoLibrary, &view,
                                            {[&](const QImage &img) { picked = img; }, {}, [&] { unreadable = true; }});
        QVERIFY(picker);
        QTRY_VERIFY(picker->cropView());
        auto *crop = qobject_cast<SquareCropView *>(picker->cropView());
        QVERIFY(crop);
        QCOMPARE(crop->cropRect(), QRect(100, 0, 200, 200));
        crop->setCropRect(QRect(350, 0, 200, 200)); // held inside the picture
        QCOMPARE(crop->cropRect(), QRect(200, 0, 200, 200));
        QTest::mouseClick(crop->chooseButton(), Qt::LeftButton);
        QCOMPARE(picked.size(), QSize(200, 200));

        next = bad;
        ImagePicker::present(ImagePicker::Source::PhotoLibrary, &view, {[&](const QImage &) {}, {}, [&] { unreadable = true; }});
        QTRY_VERIFY(unreadable);

        QVERIFY(!ImagePicker::isSourceTypeAvailable(ImagePicker::Source::Camera));
        QVERIFY(!ImagePicker::present(ImagePicker::Source::Camera, &view, {}));
        ImagePicker::setFileChooser(nullptr);
    }

    // Every photo a camera or phone makes is taken, none larger than any decode of the app
    // may allocate (the image loader's bound, process-wide), its aspect kept. A JPEG is
    // decoded at an eighth-step of its size: the largest step within the bound is taken,
    // never the step above it, which the bound would refuse whole. A PNG has no steps.
    void imagePickerTakesEveryCameraPhotoWithinTheBound_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("taken"); // invalid: refused as unreadable
        const QColor sky(0x3d, 0x8e, 0xd8);
        QTest::newRow("a small phone photo, as it is") << TestPictures::flatJpeg(QSize(640, 480), sky) << QSize(640, 480);
        QTest::newRow("12 MP JPEG, whole") << TestPictures::flatJpeg(QSize(4000, 3000), sky) << QSize(4000, 3000);
        QTest::newRow("24 MP JPEG, at 6/8") << TestPictures::flatJpeg(QSize(6000, 4000), sky) << QSize(4500, 3000);
        QTest::newRow("24 MP JPEG of odd size, at 6/8") << TestPictures::flatJpeg(QSize(6001, 4001), sky) << QSize(4500, 3000);
        QTest::newRow("48 MP JPEG, at 4/8") << TestPictures::flatJpeg(QSize(8000, 6000), sky) << QSize(4000, 3000);
        QTest::newRow("48 MP JPEG upright, at 4/8") << TestPictures::flatJpeg(QSize(6000, 8000), sky) << QSize(3000, 4000);
        QTest::newRow("48 MP JPEG turned by its Exif mark, at 4/8")
            << TestPictures::withExifOrientation(TestPictures::flatJpeg(QSize(8000, 6000), sky), 6) << QSize(3000, 4000);
        // 8000 x 6000 times sqrt(4096^2 / 48e6)
        QTest::newRow("48 MP PNG, to the bound") << TestPictures::flatPng(QSize(8000, 6000), sky) << QSize(4729, 3547);
        QTest::newRow("64 MP PNG, to the bound") << TestPictures::flatPng(QSize(8000, 8000), sky) << QSize(4096, 4096);
        // An encoder's progressive file has about ten scans; each costs a walk over every
        // block, so past a bound a file is refused, however small it is on disk.
        const QByteArray progressive = TestPictures::progressiveJpeg(QSize(640, 480), sky);
        QTest::newRow("progressive JPEG, as it is") << progressive << QSize(640, 480);
        QTest::newRow("progressive JPEG of the most scans taken")
            << TestPictures::withScans(progressive, PhotoReader::kMaxScans) << QSize(640, 480);
        QTest::newRow("progressive JPEG of one scan more") << TestPictures::withScans(progressive, PhotoReader::kMaxScans + 1) << QSize();
        QTest::newRow("a scan repeated 20,000 times")
            << TestPictures::withScans(TestPictures::progressiveJpeg(QSize(64, 48), sky), 20000) << QSize();
        QTest::newRow("more than a picker takes") << TestPictures::flatJpeg(QSize(9000, 8000), sky) << QSize();
        QTest::newRow("no picture") << QByteArray("\xff\xd8 not a picture") << QSize();
    }
    void imagePickerTakesEveryCameraPhotoWithinTheBound()
    {
        QFETCH(QByteArray, file);
        QFETCH(QSize, taken);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
        out.close();
        ScopedLoader loader; // its allocation bound holds for the whole app
        QWidget view;
        view.resize(375, 667);
        ImagePicker::setFileChooser([&](QWidget *, std::function<void(const QString &)> done) { done(path); });
        QImage picked;
        bool unreadable = false;
        ImagePicker *picker = ImagePicker::present(ImagePicker::Source::PhotoLibrary, &view,
                                                   {[&](const QImage &img) { picked = img; }, {}, [&] { unreadable = true; }, false});
        ImagePicker::setFileChooser(nullptr);
        // Read on a decode thread, under the progress overlay, which takes the view's touches.
        QVERIFY(picker && picker->progressView());
        QVERIFY(picker->progressView()->isVisibleTo(&view));
        QCOMPARE(picker->progressView()->geometry(), view.rect());
        QTRY_VERIFY_WITH_TIMEOUT(unreadable || !picked.isNull(), 30000);
        QCOMPARE(unreadable, !taken.isValid());
        QTRY_VERIFY(!view.findChild<ProgressHUD *>());
        if (!taken.isValid())
            return;
        QCOMPARE(picked.size(), taken);
        QVERIFY(qint64(picked.width()) * picked.height() <= ImageLoader::kMaxPixels);
        const QColor middle = picked.pixelColor(picked.width() / 2, picked.height() / 2);
        QVERIFY2(std::abs(middle.red() - 0x3d) <= 3 && std::abs(middle.green() - 0x8e) <= 3 && std::abs(middle.blue() - 0xd8) <= 3,
                 qPrintable(middle.name()));
    }

    // Scans are counted as a file's bytes go by, in reads of any size: only the file's own,
    // never the markers inside a segment's data (a camera's Exif thumbnail is a whole JPEG)
    // nor what follows the end of the picture.
    void jpegScansCountTheFilesOwnScans_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("scans");
        const QColor sky(0x3d, 0x8e, 0xd8);
        const QByteArray progressive = TestPictures::progressiveJpeg(QSize(64, 48), sky);
        QByteArray withThumbnail = TestPictures::flatJpeg(QSize(640, 480), sky);
        const QByteArray exif = "Exif\0\0"_ba + TestPictures::withScans(progressive, 50);
        withThumbnail.insert(2, "\xff\xe1"_ba + char(quint16(exif.size() + 2) >> 8) + char((exif.size() + 2) & 0xff) + exif);
        QTest::newRow("an encoder's progressive file") << progressive << 10;
        QTest::newRow("one scan repeated") << TestPictures::withScans(progressive, 250) << 250;
        QTest::newRow("a progressive thumbnail in a baseline photo's Exif") << withThumbnail << 1;
        QTest::newRow("another picture after the end") << progressive + TestPictures::withScans(progressive, 50) << 10;
        QTest::newRow("no JPEG") << TestPictures::flatPng(QSize(64, 48), sky) << 0;
        // The bytes of coded data that look like markers and are none: a stuffed zero after
        // a 0xff of data, restart markers, and fill bytes of 0xff before a marker.
        const QByteArray noisy = noisyProgressiveJpeg();
        QVERIFY(noisy.count("\xff\x00"_ba) > 100);
        QTest::newRow("a noisy photo: stuffed zeros") << noisy << 10;
        QTest::newRow("restart markers in coded data") << inCodedData(noisy, "\xff\xd0"_ba, "\xff\xd1"_ba) << 10;
        QTest::newRow("fill bytes before markers") << inCodedData(noisy, {}, "\xff\xff"_ba) << 10;
    }
    void jpegScansCountTheFilesOwnScans()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, scans);
        for (const qsizetype piece : {file.size(), qsizetype(4096), qsizetype(1)}) {
            JpegScans counted;
            for (qsizetype at = 0; at < file.size(); at += piece)
                counted.feed(file.constData() + at, std::min(piece, file.size() - at));
            QCOMPARE(counted.count(), scans);
        }
    }

    // The member can always walk away from a photo being read: the overlay over the screen
    // takes every touch but its own 取消, and a screen left takes the picker with it. Either
    // way the read stops at once: the photo comes through a pipe, and what the reader leaves
    // in it shows it took no more. No picture or refusal reaches the screen afterwards; a
    // cancel is reported as one.
    void imagePickerDropsThePhotoOfAScreenGone_data()
    {
        QTest::addColumn<bool>("cancelTapped"); // else the screen goes
        QTest::newRow("the screen goes") << false;
        QTest::newRow("the overlay's cancel") << true;
    }
    void imagePickerDropsThePhotoOfAScreenGone()
    {
        QFETCH(bool, cancelTapped);
        PipedPhoto photo(TestPictures::flatJpeg(QSize(8000, 6000), CameraPhoto::kColour));
        ImagePicker::setFileChooser([&](QWidget *, std::function<void(const QString &)> done) { done(photo.path); });
        const auto restore = qScopeGuard([] { ImagePicker::setFileChooser(nullptr); });
        ScopedLoader loader;
        // A check that fails returns before the photo's end: the loader's threads, waited for
        // as it goes, would block on the pipe until the test's watchdog. Ended first, they stop.
        const auto ended = qScopeGuard([&photo] { photo.end(); });
        QWidget window;
        window.resize(375, 667);
        auto *view = new QWidget(&window);
        view->resize(window.size());
        window.show();
        int results = 0;
        int cancels = 0;
        QPointer<ImagePicker> picker = ImagePicker::present(ImagePicker::Source::PhotoLibrary, view,
                                                            {[&](const QImage &) { ++results; }, [&] { ++cancels; }, [&] { ++results; }});
        QVERIFY(picker);
        QCOMPARE(loader.loader.pendingCount(), 1);
        QPointer<ProgressHUD> overlay = picker->progressView();
        QVERIFY(overlay && overlay->cancelButton());
        QCOMPARE(overlay->cancelButton()->text(), u"取消"_s);
        QVERIFY(photo.feed(16 * 1024) > 0);
        QTRY_COMPARE(photo.unread(), 0); // the read is under way

        if (cancelTapped) {
            grabForEyes(&window, u"photo-overlay-cancel"_s);
            FINGER_TAP(overlay->cancelButton());
            QCOMPARE(cancels, 1);
            QVERIFY(!overlay || overlay->isHidden());
        } else {
            delete view;
        }
        QCOMPARE(loader.loader.pendingCount(), 0);
        // More of the photo than one read takes, then its end: a reader that kept reading
        // would take it all.
        QVERIFY(photo.feed(1 << 20) > 32 * 1024);
        photo.end();
        QVERIFY(loader.loader.waitForDecodes(30s));
        QVERIFY2(photo.unread() > 16 * 1024, qPrintable(QString::number(photo.unread())));
        QCoreApplication::processEvents();
        QTRY_VERIFY(!picker);
        QVERIFY(!overlay);
        QCOMPARE(results, 0);
        QCOMPARE(cancels, cancelTapped ? 1 : 0);
        QVERIFY(!window.findChild<SquareCropView *>());
    }

    // A file of the album of more scans than a picker takes is refused from a count over its
    // bytes before its decode begins, where a decode cut off at the bound would make every pass
    // the bound allows. A decode asks for its picture's memory before its first pass: under a
    // limit of 1 MB that ask is refused out loud, and a file refused first never makes it.
    void aPhotoOfTooManyScansIsRefusedBeforeItsDecode()
    {
        const QByteArray progressive = TestPictures::progressiveJpeg(QSize(640, 480), CameraPhoto::kColour);
        QTemporaryDir dir;
        const auto written = [&](const QString &name, const QByteArray &bytes) {
            QFile out(dir.filePath(name));
            return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() ? out.fileName() : QString();
        };
        const QString within = written(u"within.jpg"_s, TestPictures::withScans(progressive, PhotoReader::kMaxScans));
        const QString over = written(u"over.jpg"_s, TestPictures::withScans(progressive, PhotoReader::kMaxScans + 1));
        QVERIFY(!within.isEmpty() && !over.isEmpty());
        const int limit = QImageReader::allocationLimit();
        const auto restore = qScopeGuard([limit] { QImageReader::setAllocationLimit(limit); });
        QImageReader::setAllocationLimit(1);
        const std::atomic_bool wanted = true;
        const QRegularExpression refusedAsk(u"allocation limit"_s);
        QTest::ignoreMessage(QtWarningMsg, refusedAsk); // the file within the bound is decoded
        QVERIFY(PhotoReader::photo(within, wanted).isNull());
        QTest::failOnWarning(refusedAsk);
        QVERIFY(PhotoReader::photo(over, wanted).isNull());
        QVERIFY(PhotoReader::thumbnail(over, 1000, wanted).isNull());
    }

    // Without a test's chooser the album of the member's pictures folder opens inside the
    // window: the pictures newest first, anything else left out; a tap picks, cancel cancels.
    void albumShowsThePicturesFolderInTheWindow()
    {
        QTemporaryDir home;
        QDir dir(home.path());
        QVERIFY(dir.mkpath(QStringLiteral("Pictures")) && dir.mkpath(QStringLiteral("config")));
        QFile dirs(dir.filePath(QStringLiteral("config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_PICTURES_DIR=\"" + dir.filePath(QStringLiteral("Pictures")).toUtf8() + "\"\n");
        dirs.close();
        const QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        const auto picture = [&](const QString &name, QSize size, int ageSeconds) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::blue);
            const QString path = dir.filePath(QStringLiteral("Pictures/") + name);
            QVERIFY(image.save(path));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        };
        picture(QStringLiteral("older.png"), QSize(300, 200), 60);
        picture(QStringLiteral("newer.jpg"), QSize(200, 300), 10);
        QFile broken(dir.filePath(QStringLiteral("Pictures/broken.png")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();

        ScopedLoader loader;
        QWidget window;
        window.resize(320, 568);
        auto *view = new QWidget(&window);
        window.show();
        QImage picked;
        bool cancelled = false;
        const ImagePicker::Handlers handlers{[&](const QImage &image) { picked = image; }, [&] { cancelled = true; }, {}, false};
        QVERIFY(ImagePicker::present(ImagePicker::Source::PhotoLibrary, view, handlers));
        auto *album = window.findChild<AlbumPicker *>();
        QVERIFY(album && album->isVisibleTo(&window));
        QCOMPARE(album->geometry(), window.rect());
        QTRY_COMPARE(loader.loader.pendingCount(), 0); // every header known
        QStringList names;
        for (const QString &path : album->paths())
            names << QFileInfo(path).fileName();
        QCOMPARE(names, (QStringList{QStringLiteral("newer.jpg"), QStringLiteral("older.png")}));
        QCOMPARE(album->cell(1)->width(), (320 - 3 * AlbumPicker::kGap) / 4);
        FINGER_TAP(album->cell(1));
        QTRY_COMPARE(picked.size(), QSize(300, 200));
        QTRY_VERIFY(!window.findChild<AlbumPicker *>());

        QVERIFY(ImagePicker::present(ImagePicker::Source::PhotoLibrary, view, handlers));
        album = window.findChild<AlbumPicker *>();
        QVERIFY(album);
        FINGER_TAP(album->findChild<QPushButton *>(QStringLiteral("cancelButton")));
        QVERIFY(cancelled);
        QTRY_VERIFY(!window.findChild<AlbumPicker *>());
        qputenv("XDG_CONFIG_HOME", previousConfig);
    }

    // A folder of huge photos: the grid is there at once, every cell grey, and each cell
    // fills with its own picture as the decode threads make them. Closing the picker
    // midway drops what is left, and nothing lands on it afterwards.
    void albumShowsTheGridAtOnceAndFillsItAsPicturesCome()
    {
        QTemporaryDir folder;
        constexpr int kPictures = 6;
        QHash<QString, QRgb> colours;
        for (int i = 0; i < kPictures; ++i) {
            const QColor colour = QColor::fromHsv(i * 360 / kPictures, 200, 220);
            const QString path = folder.filePath(QStringLiteral("p%1.png").arg(i));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(TestPictures::flatPng(QSize(4000, 4000), colour));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(i - kPictures), QFileDevice::FileModificationTime));
            colours.insert(path, colour.rgb());
        }
        ScopedLoader scoped;
        QWidget window;
        window.resize(375, 667);
        window.show();

        auto album = std::make_unique<AlbumPicker>(&window, folder.path());
        QCOMPARE(scoped.loader.pendingCount(), kPictures); // their headers
        QTRY_COMPARE(album->paths().size(), kPictures);
        QCOMPARE(QFileInfo(album->paths().first()).fileName(), QStringLiteral("p5.png")); // newest first
        for (int i = 0; i < kPictures; ++i)
            QVERIFY(!album->cell(i)->geometry().isEmpty());
        for (int i = 0; i < kPictures; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(iconColour(album->cell(i)), colours.value(album->paths().at(i)), 30000);
        QCOMPARE(scoped.loader.pendingCount(), 0);

        // A second opening shows every cell with its picture at once, reading nothing again.
        album = std::make_unique<AlbumPicker>(&window, folder.path());
        QCOMPARE(album->paths().size(), kPictures);
        for (int i = 0; i < kPictures; ++i)
            QCOMPARE(iconColour(album->cell(i)), colours.value(album->paths().at(i)));
        QCOMPARE(scoped.loader.pendingCount(), 0);

        // A file changed since is read again.
        for (int i = 0; i < kPictures; ++i) {
            QFile file(folder.filePath(QStringLiteral("p%1.png").arg(i)));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(i - 2 * kPictures), QFileDevice::FileModificationTime));
        }
        album = std::make_unique<AlbumPicker>(&window, folder.path());
        QVERIFY(album->paths().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(album->cell(0) && !album->cell(0)->icon().isNull(), 30000);
        QVERIFY(scoped.loader.pendingCount() > 0);
        album.reset();
        QCOMPARE(scoped.loader.pendingCount(), 0);
        QVERIFY(scoped.loader.waitForDecodes(30s));

        // A choice ends the work too: the picture chosen is read next, on its own.
        album = std::make_unique<AlbumPicker>(&window, folder.path());
        album->show(); // as the picker shows it over the window
        QTRY_VERIFY(album->cell(2));
        FINGER_TAP(album->cell(2));
        QCOMPARE(scoped.loader.pendingCount(), 0);
        album.reset();
        // What was running ends; its pictures, sent to the main thread, find no taker.
        QVERIFY(scoped.loader.waitForDecodes(30s));
        QCoreApplication::processEvents();
    }

    // The album opens reading no file on the UI thread (a folder of pictures with megabytes
    // before their size froze it for seconds): the loader's threads read the headers, only
    // as many as the grid has room for, and the cells come in the folder's order as they
    // are known. A file that is no picture gets none; a JPEG of more scans than a picker
    // takes gets a cell from its header, and no thumbnail.
    void albumReadsTheHeadersOnTheLoadersThreads()
    {
        const QColor sky(0x3d, 0x8e, 0xd8);
        QTemporaryDir folder;
        QList<QPair<QString, QByteArray>> files{
            {u"scans.jpg"_s, TestPictures::withScans(TestPictures::progressiveJpeg(QSize(64, 48), sky), PhotoReader::kMaxScans + 1)},
            {u"progressive.jpg"_s, TestPictures::withScans(TestPictures::progressiveJpeg(QSize(64, 48), sky), PhotoReader::kMaxScans)},
            {u"broken.jpg"_s, QByteArray("\xff\xd8 not a picture")},
        };
        const QByteArray small = TestPictures::flatPng(QSize(8, 8), sky);
        for (int i = 0; i < AlbumPicker::kMaxShown + 10; ++i)
            files.append({u"p%1.png"_s.arg(i), small});
        writeNewestFirst(folder, files);
        if (QTest::currentTestFailed())
            return;
        QStringList expected;
        for (const auto &file : std::as_const(files)) {
            if (file.first != u"broken.jpg"_s && expected.size() < AlbumPicker::kMaxShown)
                expected << folder.filePath(file.first);
        }

        ScopedLoader scoped;
        QWidget window;
        window.resize(375, 667);
        AlbumPicker album(&window, folder.path());
        QVERIFY(album.paths().isEmpty());
        QVERIFY(!album.findChild<QLabel *>(u"emptyLabel"_s)->isVisibleTo(&album));
        QCOMPARE(scoped.loader.pendingCount(), AlbumPicker::kMaxShown);
        QTRY_COMPARE(album.paths().size(), AlbumPicker::kMaxShown);
        QCOMPARE(album.paths(), expected);
        QTRY_COMPARE(scoped.loader.pendingCount(), 0);
        QVERIFY(album.cell(0)->icon().isNull());
        const QColor progressive(iconColour(album.cell(1)));
        QVERIFY2(std::abs(progressive.red() - sky.red()) <= 3 && std::abs(progressive.green() - sky.green()) <= 3
                     && std::abs(progressive.blue() - sky.blue()) <= 3,
                 qPrintable(progressive.name()));
        QCOMPARE(iconColour(album.cell(2)), sky.rgb());
        for (int i = 0; i < AlbumPicker::kMaxShown; ++i)
            QVERIFY(album.cell(i)->isVisibleTo(&album) && !album.cell(i)->geometry().isEmpty());
    }

    void areaListComparesCodesAsIntegers()
    {
        AreaList list = AreaList::load();
        QVERIFY(list.provinces.size() >= 31);
        QVERIFY(list.allCities.size() >= 300);
        const qint64 first = AreaList::code(list.provinces.first());
        QVERIFY(!list.citiesOf(first).isEmpty());
        list.allCities = {QJsonObject{{"name", "X"}, {"code", "7"}, {"provincecode", "110000"}},
                          QJsonObject{{"name", "Y"}, {"code", 8}, {"provincecode", 110000}}};
        QCOMPARE(list.citiesOf(110000).size(), 2);
        QCOMPARE(AreaList::name(AreaList::findByCode(list.allCities, 7)), QStringLiteral("X"));
    }
};

} // namespace

KORVANE_TEST_MAIN(TestPickers)
#include "tst_pickers.moc"
