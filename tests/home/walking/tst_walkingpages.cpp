#include "home/walking/countlabel.h"
#include "home/walking/homerequests.h"
#include "home/walking/stepdialview.h"
#include "home/walking/threesummary.h"
#include "home/walking/todayrankpanel.h"
#include "home/walking/walkingdaypage.h"
#include "home/walking/walkingpagesview.h"
#include "platform/config.h"
#include "support/manualclock.h"
#include "platform/refresh/dragscrollview.h"
#include "platform/ui/pagerview.h"
#include "platform/ui/appfont.h"
#include "platform/ui/phonestyle.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/kit/fqpagecontrol.h"
#include "shell/tabbar/gwtabbar.h"
#include "shell/client/replyvalue.h"
#include "shell/models/userinfo.h"
#include "steps/counter/stepmanager.h"
#include "steps/store/pedometerstore.h"
#include "steps/sync/servicedays.h"
#include "community/message/messageviewcontroller.h"
#include "competitions/ranking/todayrankviewcontroller.h"
#include "home/history/sporthistoryviewcontroller.h"
#include "platform/notificationcenter.h"
#include "platform/settings.h"
#include "support/fingertap.h"
#include "support/grab.h"
#include "support/shellfixture.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/testservice.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QJsonObject>
#include <QPainter>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
void signIn(int goal, float weight = 60, int height = 170)
{
    auto member = std::make_shared<UserInfo>();
    member->setUserId(42);
    member->setGoal(goal);
    member->setWeight(weight);
    member->setHeight(height);
    member->setSex(1);
    member->setVcode(QStringLiteral("v123"));
    AppDelegate::instance().setUserInfo(member);
}

int frameBottom(const QWidget *w)
{
    return w->y() + w->height();
}

/// The threads this process runs now.
int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

/// An empty dial (no tick) as one stroke of its track draws it, and its pointer at the start.
QImage emptyDialInOneStroke(const QSize &size, double scale)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF pivot(size.width() / 2.0, size.height() - 1.5);
    const double radius = (size.width() - 10) / 2.0;
    const double length = 12 * scale;
    const double mid = radius - length / 2;
    p.setPen(QPen(QColor(255, 255, 255, 60), length, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(QRectF(pivot.x() - mid, pivot.y() - mid, 2 * mid, 2 * mid), 0, 180 * 16);
    p.translate(pivot);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xd2, 0x3c));
    const double dot = std::max(4.0, 5.0 * scale);
    p.drawEllipse(QPointF(-radius + length / 2, 0), dot, dot);
    return image;
}
} // namespace

/// The home screen's day pages, dials, rank panel and badge, and their layout per screen size.
class TestWalkingPages : public QObject
{
    Q_OBJECT
    TestEnv m_env;

private Q_SLOTS:
    void init()
    {
        m_env.resetData();
        AppDelegate::instance().setUserInfo(nullptr);
    }
    void cleanup()
    {
        AppDelegate::instance().setUserInfo(nullptr);
        Config::instance().setValue(QStringLiteral("ui/screenSize"), QString());
        StepManager::sharedManager().setTodayStep(0);
    }

    // Drawn in one stroke, or blended whole into the window's clip, the dial's track made Qt
    // start a pool of threads in the middle of the first frame. Measured per pixel and blended
    // a band at a time, it starts none and comes out as the stroke does, but for the
    // antialiasing of its edges.
    // First in this program: a pool started by an earlier test would hide the threads.
    void dialTrackStartsNoThreadsAndMatchesOneStroke_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::newRow("design") << QSize(StepDialView::kDesignWidth, StepDialView::kDesignHeight) << 1.0;
        QTest::newRow("320 wide") << QSize(229, 115) << 229.0 / StepDialView::kDesignWidth;
        QTest::newRow("414 wide") << QSize(320, 161) << 320.0 / StepDialView::kDesignWidth;
    }

    void dialTrackStartsNoThreadsAndMatchesOneStroke()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        StepDialView dial;
        dial.resize(size);
        dial.setScale(scale);
        const int threadsBefore = threadCount();
        // As in the window, around the count, which paints itself: Qt blends a tall image
        // into a clip of that shape on threads of its own.
        QImage window(size, QImage::Format_RGB32);
        window.fill(Qt::black);
        const QRect count(size.width() / 4, size.height() / 2, size.width() / 2, size.height() / 4);
        const QRegion aroundTheCount = QRegion(QRect(QPoint(), size)) - count;
        dial.render(&window, {}, aroundTheCount, QWidget::DrawChildren);
        QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        dial.render(&drawn, {}, {}, QWidget::DrawChildren);
        QCOMPARE(threadCount(), threadsBefore);
        const QImage stroke = emptyDialInOneStroke(size, scale);
        int worst = 0;
        qint64 drawnAlpha = 0;
        qint64 strokeAlpha = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = stroke.pixel(x, y);
                worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                drawnAlpha += qAlpha(a);
                strokeAlpha += qAlpha(b);
            }
        }
        // The stroke's curves are flattened into chords, so its edges stand up to a fraction
        // of a pixel off the true circles; the track is measured against the circles.
        QVERIFY2(worst <= 15, qPrintable(QStringLiteral("a pixel differs by %1").arg(worst)));
        QVERIFY2(std::abs(drawnAlpha - strokeAlpha) <= strokeAlpha / 50,
                 qPrintable(QStringLiteral("%1 against %2").arg(drawnAlpha).arg(strokeAlpha)));
    }

    // The count's shadow: a soft edge of its colour just around the figures, nothing further out.
    void countGlowsJustAroundItsFigures()
    {
        const QColor colour(0x12, 0x91, 0xa2);
        CountLabel label(colour, 2);
        label.resize(200, 56);
        QFont font = label.font();
        font.setPointSize(40);
        font.setBold(true);
        label.setFont(font);
        label.setAlignment(Qt::AlignCenter);
        setTextColour(&label, Qt::white);
        label.setText(QStringLiteral("1"));
        QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        label.render(&image, {}, {}, QWidget::DrawChildren);

        // Along a row through the figure, from the left: nothing, the glow, then the white figure.
        const int y = label.height() / 2;
        int figure = 0;
        while (figure < image.width() && image.pixelColor(figure, y).lightness() < 240)
            ++figure;
        QVERIFY(figure > 10 && figure < image.width());
        QCOMPARE(qAlpha(image.pixel(figure - 6, y)), 0);
        for (int x = figure - 3; x < figure - 1; ++x) {
            const QColor glow = image.pixelColor(x, y);
            QVERIFY2(glow.alpha() > 0 && glow.blue() > glow.red(), qPrintable(QString::number(x)));
        }
    }

    // A step changes the count, not the figures it is written with: each figure's glow is
    // blurred once for a font and kept, and a count painted again looks as it did.
    void countGlowIsMadeOncePerFigure()
    {
        CountLabel label(QColor(0x12, 0x91, 0xa2), 2);
        label.resize(200, 56);
        label.setAlignment(Qt::AlignCenter);
        setTextColour(&label, Qt::white);
        const auto painted = [&label](const QString &text) {
            label.setText(text);
            QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            label.render(&image, {}, {}, QWidget::DrawChildren);
            return image;
        };
        const QImage first = painted(QStringLiteral("1203"));
        QCOMPARE(label.figureGlowsMade(), 4);
        for (const char *count : {"1204", "3021", "1", "20311"})
            painted(QLatin1String(count));
        QCOMPARE(label.figureGlowsMade(), 5); // "4" was new
        QCOMPARE(painted(QStringLiteral("1203")), first);

        QFont font = label.font();
        font.setPointSize(font.pointSize() + 10);
        label.setFont(font);
        painted(QStringLiteral("1203"));
        QCOMPARE(label.figureGlowsMade(), 9);
    }

    // A step puts the glow together again only around the figures it changed (glows of
    // neighbouring figures overlap); the count then looks exactly as if painted afresh.
    void countPaintedStepByStepLooksPaintedAfresh_data()
    {
        QTest::addColumn<QStringList>("counts");
        QTest::newRow("last figure") << QStringList{"1203", "1204"};
        QTest::newRow("a middle figure") << QStringList{"1203", "1293"};
        QTest::newRow("every figure") << QStringList{"1999", "2000"};
        QTest::newRow("back again") << QStringList{"1203", "1204", "1203"};
        QTest::newRow("a figure more, then one changed") << QStringList{"999", "1000", "1001"};
        QTest::newRow("the same figures moved") << QStringList{"1211", "1121"};
        QTest::newRow("from nothing and back") << QStringList{"12", "", "13"};
    }

    void countPaintedStepByStepLooksPaintedAfresh()
    {
        QFETCH(QStringList, counts);
        const auto painted = [](CountLabel &label, const QString &text) {
            label.setText(text);
            QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            label.render(&image, {}, {}, QWidget::DrawChildren);
            return image;
        };
        const auto made = [] {
            auto label = std::make_unique<CountLabel>(QColor(0x12, 0x91, 0xa2), 3);
            label->resize(220, 60);
            QFont font = label->font();
            font.setPointSize(36);
            font.setBold(true);
            label->setFont(font);
            label->setAlignment(Qt::AlignCenter);
            setTextColour(label.get(), Qt::white);
            return label;
        };
        const auto stepped = made();
        QImage last;
        for (const QString &count : counts)
            last = painted(*stepped, count);
        QCOMPARE(last, painted(*made(), counts.last()));
    }

    // Over its backdrop, a count a step changed looks exactly as one painted afresh (the
    // glow's colour stands out from the backdrop here, as it does not from the pages' sky).
    void countOverItsBackdropSteppedLooksPaintedAfresh()
    {
        const auto painted = [](const QStringList &counts) {
            QWidget backdrop;
            backdrop.resize(240, 80);
            backdrop.setAutoFillBackground(true);
            QPalette palette = backdrop.palette();
            palette.setColor(QPalette::Window, QColor(0x20, 0x30, 0x60));
            backdrop.setPalette(palette);
            auto *label = new CountLabel(QColor(0xf0, 0xa0, 0x20), 3, &backdrop);
            label->setGeometry(10, 10, 220, 60);
            QFont font = label->font();
            font.setPointSize(36);
            font.setBold(true);
            label->setFont(font);
            label->setAlignment(Qt::AlignCenter);
            setTextColour(label, Qt::white);
            label->setBackdrop(&backdrop);
            QImage image;
            for (const QString &text : counts) {
                label->setText(text);
                image = QImage(label->size(), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::black);
                label->render(&image);
            }
            return image;
        };
        const QImage stepped = painted({QStringLiteral("1203"), QStringLiteral("1204"), QStringLiteral("1294")});
        QCOMPARE(stepped, painted({QStringLiteral("1294")}));
        QVERIFY(stepped != painted({QStringLiteral("1293")}));
    }

    // The count is opaque, so that a step repaints it alone: beside its figures it shows the
    // sky that lies at its own place in the pages, at every pixel ratio.
    void countShowsTheSkyAtItsPlace_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1x") << 1.0;
        QTest::newRow("2x") << 2.0;
    }

    void countShowsTheSkyAtItsPlace()
    {
        QFETCH(qreal, ratio);
        WalkingPagesView view;
        view.resize(375, 597);
        QLabel *count = view.page(WalkingDayPage::Today)->stepsLabel();
        QVERIFY(count->testAttribute(Qt::WA_OpaquePaintEvent));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, int(TestWait::kTimeout.count())));
        const QRect place(count->mapTo(&view, QPoint()), count->size());
        QVERIFY(place.y() > 20 && place.height() > 20);

        // The count painted alone, as a step repaints it, over black.
        QImage alone((QSizeF(count->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        alone.setDevicePixelRatio(ratio);
        alone.fill(Qt::black);
        count->render(&alone);
        QImage sky((QSizeF(view.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        sky.setDevicePixelRatio(ratio);
        {
            QPainter painter(&sky);
            view.paintBackdrop(painter, view.rect());
        }
        // Its top corners, clear of its figures and their glow, and the sky at their places.
        for (const QPoint &at : {QPoint(2, 2), QPoint(count->width() - 3, 2)}) {
            const QPoint inCount = (QPointF(at) * ratio).toPoint();
            const QPoint inView = (QPointF(at + place.topLeft()) * ratio).toPoint();
            QCOMPARE(alone.pixelColor(inCount), sky.pixelColor(inView));
        }
    }

    void dialFillsOneTickPerFiftiethOfTheGoal_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("goal");
        QTest::addColumn<int>("ticks");

        QTest::newRow("half the goal") << "5000" << 10000 << 25;
        QTest::newRow("past the goal draws the goal") << "12000" << 10000 << 50;
        QTest::newRow("the goal") << "6000" << 6000 << 50;
        QTest::newRow("one short of a fiftieth") << "119" << 6000 << 0;
        QTest::newRow("a fiftieth") << "120" << 6000 << 1;
        QTest::newRow("negative steps") << "-5" << 10000 << 0;
        QTest::newRow("no goal") << "5000" << 0 << 0;
        QTest::newRow("negative goal") << "5" << -10 << 0;
        QTest::newRow("not a number") << "abc" << 6000 << 0;
        QTest::newRow("leading number of a text") << "3000步" << 6000 << 25;
    }

    void dialFillsOneTickPerFiftiethOfTheGoal()
    {
        QFETCH(QString, steps);
        QFETCH(int, goal);
        QFETCH(int, ticks);

        StepDialView dial;
        dial.resize(StepDialView::kDesignWidth, StepDialView::kDesignHeight);
        dial.drawWithSteps(steps, goal);
        QCOMPARE(dial.tickCount(), ticks);
        // The pointer stands after the last tick; 50 ticks span half a turn.
        QCOMPARE(dial.pointerAngle(), ticks * 3.6);
        if (ticks > 0)
            QCOMPARE(StepDialView::tickAngle(ticks - 1), (ticks - 1) * 3.6);
        QCOMPARE(StepDialView::tickAngle(StepDialView::kMaxTicks), 180.0);
        // Painting any count is safe.
        QVERIFY(!dial.grab().isNull());
    }

    void durationText_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("under a minute") << 59 << "0分";
        QTest::newRow("just under an hour") << 3599 << "59分";
        QTest::newRow("an hour") << 3600 << "1时0分";
        QTest::newRow("two hours and a minute") << 7260 << "2时1分";
        QTest::newRow("a little below zero") << -59 << "0分";
        QTest::newRow("a minute below zero") << -60 << "--";
    }

    void durationText()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatedTotalTimeWithSteps(seconds), text);
    }

    void pagesShowTheDaysFigures()
    {
        // 170 cm and sex 1 give a step of 70 cm; a weight of 65.9 kg counts as 65.
        signIn(10000, 65.9f);
        WalkingPagesView view;
        view.resize(375, 597);
        view.showSummaries(ThreeSummary::forSteps(10000, AppDelegate::instance().userInfo().get()),
                           ThreeSummary::forSteps(5000, AppDelegate::instance().userInfo().get()), ThreeSummary());

        WalkingDayPage *today = view.page(WalkingDayPage::Today);
        QCOMPARE(today->stepsLabel()->text(), QStringLiteral("10000"));
        QCOMPARE(today->burnLabel()->text(), QStringLiteral("297千卡"));
        QCOMPARE(today->distanceLabel()->text(), QStringLiteral("7.0公里"));
        QCOMPARE(today->durationLabel()->text(), QStringLiteral("1时41分"));
        QCOMPARE(today->dial()->tickCount(), 50);
        QCOMPARE(view.page(WalkingDayPage::Yesterday)->dial()->tickCount(), 25);

        WalkingDayPage *before = view.page(WalkingDayPage::BeforeYesterday);
        QCOMPARE(before->stepsLabel()->text(), QStringLiteral("0"));
        QCOMPARE(before->durationLabel()->text(), QStringLiteral("0分"));
        QCOMPARE(before->distanceLabel()->text(), QStringLiteral("0.0公里"));
        QCOMPARE(before->dial()->tickCount(), 0);
        QCOMPARE(today->goalLabel()->text(), QStringLiteral("10000"));
        QCOMPARE(today->userIdLabel()->text(), QStringLiteral("42"));
        // The count carries its shadow.
        QVERIFY(qobject_cast<CountLabel *>(today->stepsLabel()));

        // A login zeroes today's labels before the new member's figures arrive.
        view.resetTodayLabels();
        QCOMPARE(today->stepsLabel()->text(), QStringLiteral("0"));
        QCOMPARE(today->burnLabel()->text(), QStringLiteral("0千卡"));
        QCOMPARE(today->distanceLabel()->text(), QStringLiteral("0.0公里"));
        QCOMPARE(today->durationLabel()->text(), QStringLiteral("0\""));
    }

    void stepChangedRedrawsAtTheseCounts()
    {
        signIn(6000);
        WalkingPagesView view;
        view.resize(375, 597);
        StepDialView *dial = view.page(WalkingDayPage::Today)->dial();
        StepManager &manager = StepManager::sharedManager();
        QList<int> redrawnAt;
        auto walkTo = [&](int count) {
            const int before = dial->drawCount();
            manager.setTodayStep(count);
            view.stepChanged(manager);
            for (int i = before; i < dial->drawCount(); ++i)
                redrawnAt << count;
        };
        // The phone counter books a run's first ten steps at once, then one at a time.
        walkTo(10);
        for (int count = 11; count <= 600; ++count)
            walkTo(count);
        walkTo(612);
        walkTo(613);
        QCOMPARE(redrawnAt, (QList<int>{10, 10, 120, 240, 360, 480, 600, 612}));
        QCOMPARE(view.tempStep(), 613);
        QCOMPARE(dial->tickCount(), 5);
        QCOMPARE(view.page(WalkingDayPage::Today)->stepsLabel()->text(), QStringLiteral("613"));
    }

    // Today's duration reads alike from the phone's live count and from the day's summary,
    // whichever drew it last: minutes alone under an hour.
    void liveDurationReadsAsTheSummary_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("duration");
        QTest::newRow("a minute") << 100 << QStringLiteral("1分");
        QTest::newRow("under an hour") << 613 << QStringLiteral("6分");
        QTest::newRow("over an hour") << 10000 << QStringLiteral("1时41分");
    }
    void liveDurationReadsAsTheSummary()
    {
        QFETCH(int, steps);
        QFETCH(QString, duration);
        signIn(10000);
        WalkingPagesView view;
        view.resize(320, 410);
        WalkingDayPage *today = view.page(WalkingDayPage::Today);
        view.showSummaries(ThreeSummary::forSteps(steps, AppDelegate::instance().userInfo().get()), ThreeSummary(),
                           ThreeSummary());
        QCOMPARE(today->durationLabel()->text(), duration);
        StepManager &manager = StepManager::sharedManager();
        manager.setTodayStep(steps);
        view.stepChanged(manager);
        QCOMPARE(today->durationLabel()->text(), duration);
    }

    void stepChangedWithoutAGoalLeavesTheLabels()
    {
        WalkingPagesView view;
        view.resize(375, 597);
        StepManager &manager = StepManager::sharedManager();
        manager.setTodayStep(10);
        view.stepChanged(manager);
        QCOMPARE(view.page(WalkingDayPage::Today)->stepsLabel()->text(), QStringLiteral("0"));
        QCOMPARE(view.page(WalkingDayPage::Today)->dial()->drawCount(), 2);
        QCOMPARE(view.page(WalkingDayPage::Today)->dial()->tickCount(), 0);
    }

    void layoutPassPerScreenSize_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<double>("wPercent");
        QTest::addColumn<int>("faceHeight");
        QTest::addColumn<int>("panelHeight");
        QTest::addColumn<int>("dataTop");
        QTest::addColumn<int>("countPointSize");

        QTest::newRow("320x480") << QSize(320, 480) << 1.0 << 135 << 109 << 218 << 40;
        QTest::newRow("320x568") << QSize(320, 568) << 1.0 << 135 << 109 << 218 << 40;
        QTest::newRow("375x667") << QSize(375, 667) << 323 / 268.0 << 323 * 135 / 268 << 109 << 667 - 390 << 40;
        QTest::newRow("414x736") << QSize(414, 736) << 362 / 268.0 << 362 * 135 / 268 << 218 << 736 - 430 << 50;
    }

    void layoutPassPerScreenSize()
    {
        QFETCH(QSize, screen);
        QFETCH(double, wPercent);
        QFETCH(int, faceHeight);
        QFETCH(int, panelHeight);
        QFETCH(int, dataTop);
        QFETCH(int, countPointSize);

        Config::instance().setValue(QStringLiteral("ui/screenSize"), QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()));
        signIn(6000);
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Asia/Shanghai")));
        Window window;
        window.setScreenSize(screen);
        auto *view = new WalkingPagesView(&window);
        // Below the status strip, above the tab bar.
        view->setGeometry(0, 20, screen.width(), screen.height() - 20 - 50);
        view->showSummaries(ThreeSummary::forSteps(4500, AppDelegate::instance().userInfo().get()), {}, {});
        window.show();
        grabForEyes(&window, QStringLiteral("walkingpages-%1x%2").arg(screen.width()).arg(screen.height()));

        QCOMPARE(view->wPercent(), wPercent);
        const int w = screen.width();
        for (int day = 0; day < 3; ++day) {
            WalkingDayPage *page = view->page(WalkingDayPage::Day(day));
            QCOMPARE(page->x(), day * w);
            QCOMPARE(page->dial()->height(), faceHeight);
            QCOMPARE(page->dial()->scale(), wPercent);
            QCOMPARE(page->dialArea()->height(), faceHeight + 65);
            QCOMPARE(page->dataView()->y(), dataTop);
            QCOMPARE(page->stepsLabel()->font().pointSize(), countPointSize);
            QVERIFY(page->dialArea()->geometry().right() < w);
            QVERIFY(frameBottom(page->dataView()) <= view->pager()->height());
        }
        QCOMPARE(view->pager()->contentWidth(), 3 * w);
        QCOMPARE(view->pager()->contentOffset(), 2 * w);
        QCOMPARE(view->pageControl()->currentPage(), 2);

        TodayRankPanel *panel = view->rankPanel();
        QCOMPARE(panel->height(), panelHeight);
        QCOMPARE(panel->width(), w);
        DragScrollView *container = view->contentScrollView();
        const int contentHeight = int(container->contentLength());
        QCOMPARE(contentHeight, container->height() + (screen.height() == 480 ? 88 : 0));
        QCOMPARE(frameBottom(panel), contentHeight - 3);
        QCOMPARE(frameBottom(view->pageControl()), panel->y() - 5);
        const TodayRankPanel::Half &group = panel->half(TodayRankPanel::kGroupTag);
        const TodayRankPanel::Half &company = panel->half(TodayRankPanel::kCompanyTag);
        if (panelHeight == 218) {
            QCOMPARE(company.content->y(), frameBottom(group.content));
            QCOMPARE(group.photo->size(), QSize(65, 65));
            QCOMPARE(frameBottom(group.cup), 31 + 16);
            QCOMPARE(group.cup->x() + group.cup->width(), w - 43);
            QCOMPARE(group.rank->geometry().center().x(), group.cup->geometry().center().x());
            QCOMPARE(panel->separator()->y(), frameBottom(group.content) - 1);
        } else {
            QCOMPARE(company.content->y(), group.content->y());
        }
        for (const TodayRankPanel::Half *half : {&group, &company})
            for (QWidget *part : {static_cast<QWidget *>(half->name), static_cast<QWidget *>(half->rank),
                                  static_cast<QWidget *>(half->nums)})
                QVERIFY2(QRect(QPoint(0, 0), half->content->size()).contains(part->geometry()), qPrintable(part->objectName()));
        // The halves' titles are read whole.
        for (const TodayRankPanel::Half *half : {&group, &company})
            QVERIFY2(half->name->fontMetrics().horizontalAdvance(half->name->text()) <= half->name->width(),
                     qPrintable(half->name->text()));

        // The dates: today's service day key; the earlier pages in the device's zone.
        QCOMPARE(view->page(WalkingDayPage::Today)->dateLabel()->text(), QStringLiteral("2026-12-14"));
        QCOMPARE(view->page(WalkingDayPage::Yesterday)->dateLabel()->text(), QStringLiteral("12-13"));
        QCOMPARE(view->page(WalkingDayPage::BeforeYesterday)->dateLabel()->text(), QStringLiteral("12-12"));

        // Every pass brings today's page back.
        view->pager()->setContentOffset(0);
        view->initializationSetting();
        QCOMPARE(view->pager()->contentOffset(), 2 * w);
        QCOMPARE(view->wPercent(), wPercent);
        QCOMPARE(view->page(WalkingDayPage::Today)->dial()->height(), faceHeight);
    }

    // The two earlier days' pages are built when the member first pages toward them, not
    // before the first frame; nothing set on them is lost and later figures still reach them.
    void todaysDateClearsTheCount_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("afterLayoutPass");
        QTest::addColumn<QString>("count");
        for (const QSize screen : {QSize(320, 480), QSize(320, 568), QSize(375, 667), QSize(414, 736)}) {
            // Phone steps set the count in its own face; a layout pass at 414 points sets the wide one.
            for (const bool afterLayoutPass : {false, true}) {
                for (const char *count : {"0", "4646", "123456"}) {
                    QTest::addRow("%dx%d %s %s", screen.width(), screen.height(),
                                  afterLayoutPass ? "after a layout pass" : "while steps arrive", count)
                        << screen << afterLayoutPass << QString::fromLatin1(count);
                }
            }
        }
    }

    // The 50-point count touched the date under it at 414 points.
    void todaysDateClearsTheCount()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, afterLayoutPass);
        QFETCH(QString, count);
        // In the app's faces, whose figures stand lower than the default face's.
        const QFont before = QApplication::font();
        AppFont::apply();
        const auto restore = qScopeGuard([&before] { QApplication::setFont(before); });
        WalkingDayPage page(WalkingDayPage::Today);
        page.setDateGoalAndMember(QStringLiteral("2026-12-14"), 8000, 42);
        if (afterLayoutPass) {
            page.setCountText(count);
            page.layoutFor(screen, screen.height() - 70);
        } else {
            page.layoutFor(screen, screen.height() - 70);
            page.setCountText(count);
        }
        QLabel *countLabel = page.stepsLabel();
        QLabel *date = page.dateLabel();
        QCOMPARE(countLabel->font().pointSize(), afterLayoutPass && screen.width() == 414
                                                     ? WalkingDayPage::kWideCountPointSize
                                                     : WalkingDayPage::kCountPointSize);
        // Where each label draws its figures (ink), in the page, as a centred line draws them.
        const auto ink = [&page](QLabel *label) {
            const QFontMetrics metrics(label->font());
            const QRect line = metrics.boundingRect(label->contentsRect(), int(label->alignment()), label->text());
            const QRect figures = metrics.tightBoundingRect(label->text());
            return figures.translated(label->mapTo(&page, QPoint(line.x(), line.y() + metrics.ascent())));
        };
        const QRect countInk = ink(countLabel);
        const QRect dateInk = ink(date);
        // Clear of the count's glow, which reaches 2 points out from its figures, by 3 more.
        QVERIFY2(countInk.bottom() + 1 + 2 + 3 <= dateInk.top(),
                 qPrintable(QStringLiteral("count ends at %1, date starts at %2").arg(countInk.bottom()).arg(dateInk.top())));
        // The date stays on the dial, above the row of figures.
        QVERIFY(date->y() + date->height() <= page.dataView()->y());
    }

    void earlierDaysAreBuiltOnTheFirstDragTowardThem()
    {
        Config::instance().setValue(QStringLiteral("ui/screenSize"), QStringLiteral("375x667"));
        signIn(10000);
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Asia/Shanghai")));
        Window window;
        window.setScreenSize(QSize(375, 667));
        auto *view = new WalkingPagesView(&window);
        view->setGeometry(0, 20, 375, 667 - 20 - 50);
        const UserInfo *member = AppDelegate::instance().userInfo().get();
        view->showSummaries(ThreeSummary::forSteps(4500, member), ThreeSummary::forSteps(5000, member),
                            ThreeSummary::forSteps(2000, member));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, int(TestWait::kTimeout.count())));

        WalkingDayPage *yesterday = view->page(WalkingDayPage::Yesterday);
        WalkingDayPage *before = view->page(WalkingDayPage::BeforeYesterday);
        const auto widgetsOf = [](WalkingDayPage *page) { return page->findChildren<QWidget *>().size(); };
        QCOMPARE(widgetsOf(yesterday), 0);
        QCOMPARE(widgetsOf(before), 0);
        QVERIFY(widgetsOf(view->page(WalkingDayPage::Today)) > 0);
        // The pager and its dots are those of three pages all the same.
        PagerView *pager = view->pager();
        QCOMPARE(pager->contentWidth(), 3 * 375);
        QCOMPARE(view->pageControl()->numberOfPages(), 3);
        QCOMPARE(view->pageControl()->currentPage(), 2);

        // A drag to the right brings yesterday in; the day before stays out of sight.
        QTest::mousePress(pager, Qt::LeftButton, {}, QPoint(50, 200));
        QTest::mouseMove(pager, QPoint(60, 200));
        QVERIFY(widgetsOf(yesterday) > 0);
        QCOMPARE(widgetsOf(before), 0);
        QTest::mouseMove(pager, QPoint(300, 200));
        QTest::mouseRelease(pager, Qt::LeftButton, {}, QPoint(300, 200));
        QTRY_COMPARE(view->pageControl()->currentPage(), 1);
        QCOMPARE(pager->contentOffset(), 375);

        // What was set before it was built: the date, the goal, the member, the figures, the dial.
        QVERIFY(yesterday->stepsLabel()->isVisible());
        QVERIFY(yesterday->dataView()->isVisible());
        QCOMPARE(yesterday->dateLabel()->text(), QStringLiteral("12-13"));
        QCOMPARE(yesterday->goalLabel()->text(), QStringLiteral("10000"));
        QCOMPARE(yesterday->userIdLabel()->text(), QStringLiteral("42"));
        QCOMPARE(yesterday->stepsLabel()->text(), QStringLiteral("5000"));
        QCOMPARE(yesterday->stepsLabel()->font().pointSize(), WalkingDayPage::kCountPointSize);
        QVERIFY(yesterday->stepsLabel()->font().bold());
        QCOMPARE(yesterday->burnLabel()->text(), QStringLiteral("137千卡"));
        QCOMPARE(yesterday->distanceLabel()->text(), QStringLiteral("3.5公里"));
        QCOMPARE(yesterday->durationLabel()->text(), QStringLiteral("50分"));
        QCOMPARE(yesterday->dial()->tickCount(), 25);
        QCOMPARE(yesterday->dial()->scale(), 323 / 268.0);
        QCOMPARE(yesterday->dial()->height(), 323 * 135 / 268);
        QCOMPARE(yesterday->dataView()->y(), 667 - 390);
        grabForEyes(&window, QStringLiteral("walkingpages-yesterday-built-on-drag"));

        // Figures that arrive after it was built reach it as well.
        view->showSummaries(ThreeSummary::forSteps(4500, member), ThreeSummary::forSteps(7500, member),
                            ThreeSummary::forSteps(2000, member));
        QCOMPARE(yesterday->stepsLabel()->text(), QStringLiteral("7500"));
        QCOMPARE(yesterday->dial()->tickCount(), 37);
        // The pass brought today back; the day before was never in sight.
        QCOMPARE(widgetsOf(before), 0);
    }

    void nobodySignedInReadsZero()
    {
        WalkingPagesView view;
        view.resize(320, 498);
        for (int day = 0; day < 3; ++day) {
            QCOMPARE(view.page(WalkingDayPage::Day(day))->goalLabel()->text(), QStringLiteral("0"));
            QCOMPARE(view.page(WalkingDayPage::Day(day))->userIdLabel()->text(), QStringLiteral("0"));
        }
    }

    // The badge holds its count whole, up to the largest sum of the three kinds, on the bar and
    // clear of the title beside it.
    void badgeShowsTheUnreadSum_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        for (const int width : {320, 414}) {
            QTest::addRow("%d, 5", width) << width << 5;
            QTest::addRow("%d, largest sum", width) << width << 3 * 99999;
        }
    }
    void badgeShowsTheUnreadSum()
    {
        QFETCH(int, width);
        QFETCH(int, count);
        WalkingPagesView view;
        view.resize(width, 597);
        view.show();
        view.setUnreadCount(count);
        QVERIFY(view.badge()->isVisible());
        QLabel *label = view.badgeLabel();
        QCOMPARE(label->text(), QString::number(count));
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
        QVERIFY(view.badge()->x() >= 0);
        const auto *title = view.findChild<QWidget *>(QStringLiteral("titleBtn"));
        QVERIFY(title);
        QVERIFY(!view.badge()->geometry().intersects(title->geometry()));
        grabForEyes(&view, QStringLiteral("walking-badge-%1-%2").arg(width).arg(count));
        view.setUnreadCount(0);
        QVERIFY(!view.badge()->isVisible());
        QVERIFY(label->text().isEmpty());
    }

    void controlsReportTheirTaps()
    {
        WalkingPagesView view;
        view.resize(375, 597);
        view.show();
        QSignalSpy ranks(&view, &WalkingPagesView::rankTapped);
        QSignalSpy history(&view, &WalkingPagesView::historyClicked);
        QSignalSpy messages(&view, &WalkingPagesView::messagesClicked);
        TodayRankPanel *panel = view.rankPanel();
        FINGER_TAP(panel->half(TodayRankPanel::kCompanyTag).control);
        FINGER_TAP(panel->half(TodayRankPanel::kGroupTag).control);
        QCOMPARE(ranks.size(), 2);
        QCOMPARE(ranks.at(0).at(0).toInt(), 200);
        QCOMPARE(ranks.at(1).at(0).toInt(), 100);
        FINGER_TAP(view.findChild<QPushButton *>(QStringLiteral("historyButton")));
        FINGER_TAP(view.findChild<QPushButton *>(QStringLiteral("messagesButton")));
        QCOMPARE(history.size(), 1);
        QCOMPARE(messages.size(), 1);
    }

    void screenControlsOpenTheirScreens()
    {
        TestService service;
        QVERIFY(service.start());
        setTestConfig(service.baseUrl());
        signIn(6000);
        Window window;
        ShellFixture shell(window);
        WalkingViewController *walking = shell.walking;
        NavigationController *nav = walking->navigationController();
        WalkingPagesView *view = walking->pagesView();
        QVERIFY(view);
        // The panel stands clear of the tab bar that lies over the bottom of the tab.
        const QRect panel(view->rankPanel()->mapTo(&window, QPoint(0, 0)), view->rankPanel()->size());
        QCOMPARE(panel.bottom() + 1, window.height() - GWTabBar::kHeight - 3);
        // The screen's load asks for today's rank once.
        QTRY_COMPARE(service.requestsFor(QStringLiteral("today_rank")).size(), 1);
        const qsizetype rankRequests = 1;

        // The organisation half opens today's ranking of type 2 with its summary; closing it reloads the panel.
        walking->homeRequests()->refreshTodayRankWithDic(ReplyValue::fromJson(QJsonObject{
            {QStringLiteral("comp"), QJsonObject{{QStringLiteral("nums"), QStringLiteral("240")},
                                                 {QStringLiteral("rank"), QStringLiteral("41")},
                                                 {QStringLiteral("pace"), QStringLiteral("6520")}}}}));
        QTest::mouseClick(view->rankPanel()->half(TodayRankPanel::kCompanyTag).control, Qt::LeftButton);
        auto *rank = qobject_cast<TodayRankViewController *>(nav->topViewController());
        QVERIFY(rank);
        QCOMPARE(rank->type(), 2);
        QVERIFY(rank->todayModel());
        QCOMPARE(rank->todayModel()->matchRank, QStringLiteral("41"));
        nav->popViewController(false);
        QTRY_COMPARE(service.requestsFor(QStringLiteral("today_rank")).size(), rankRequests + 1);
        // The group half opens type 1 with the group's summary.
        QTest::mouseClick(view->rankPanel()->half(TodayRankPanel::kGroupTag).control, Qt::LeftButton);
        rank = qobject_cast<TodayRankViewController *>(nav->topViewController());
        QVERIFY(rank);
        QCOMPARE(rank->type(), 1);
        QVERIFY(rank->todayModel());
        QCOMPARE(rank->todayModel()->matchName, QStringLiteral("今日小组排名"));
        nav->popViewController(false);

        // The message centre tells the screen the unread sum when it closes: the badge shows it.
        QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("messagesButton")), Qt::LeftButton);
        QVERIFY(qobject_cast<MessageViewController *>(nav->topViewController()));
        Settings::standard().setInt(QStringLiteral("unReadSystem"), 2);
        Settings::standard().setInt(QStringLiteral("unReadPraise"), 3);
        nav->popViewController(false);
        QCOMPARE(view->badgeLabel()->text(), QStringLiteral("5"));
        QVERIFY(view->badge()->isVisible());

        QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("historyButton")), Qt::LeftButton);
        QVERIFY(qobject_cast<SportHistoryViewController *>(nav->topViewController()));
        nav->popViewController(false);

        // Signed out: the messages control does nothing, the history control asks for a login.
        AppDelegate::instance().setUserInfo(nullptr);
        QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("messagesButton")), Qt::LeftButton);
        QCOMPARE(nav->topViewController(), walking);
        // The login is asked for through the app delegate, which announces the signed-out state.
        QObject observer;
        int loginsAsked = 0;
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("notification_sign_out"),
                                                        [&loginsAsked](const Notification &) { ++loginsAsked; });
        QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("historyButton")), Qt::LeftButton);
        QCOMPARE(nav->topViewController(), walking);
        QCOMPARE(loginsAsked, 1);
    }

    void tabBarComesBackAfterTodaysRanking_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("320x480") << QSize(320, 480);
        QTest::newRow("320x568") << QSize(320, 568);
        QTest::newRow("375x667") << QSize(375, 667);
        QTest::newRow("414x736") << QSize(414, 736);
    }
    void tabBarComesBackAfterTodaysRanking()
    {
        QFETCH(QSize, screen);
        TestService service;
        QVERIFY(service.start());
        setTestConfig(service.baseUrl());
        signIn(6000);
        Window window;
        window.setScreenSize(screen);
        ShellFixture shell(window);
        NavigationController *nav = shell.walking->navigationController();
        QWidget *bar = shell.tabs->tabBarWidget();
        QVERIFY(bar->isVisible());

        for (int tag : {TodayRankPanel::kGroupTag, TodayRankPanel::kCompanyTag}) {
            QTest::mouseClick(shell.walking->pagesView()->rankPanel()->half(tag).control, Qt::LeftButton);
            auto *rank = qobject_cast<TodayRankViewController *>(nav->topViewController());
            QVERIFY(rank);
            QVERIFY(!bar->isVisible());
            QTest::mouseClick(rank->findChild<QPushButton *>(QStringLiteral("backBtn")), Qt::LeftButton);
            QTRY_COMPARE(nav->topViewController(), shell.walking);
            // Back on the home screen the bar is there again, 50 points high at the bottom.
            QVERIFY(bar->isVisible());
            QCOMPARE(bar->geometry(), QRect(0, screen.height() - 50, screen.width(), 50));
        }
        // And it still takes the member to another tab.
        QTest::mouseClick(shell.tabs->tabBar()->tabs().at(1), Qt::LeftButton);
        QCOMPARE(shell.tabs->selectedIndex(), 1);
    }

    void dayKeys_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("yesterdayKey");
        QTest::addColumn<QString>("yesterdayLabel");
        QTest::addColumn<QString>("bfYesterdayLabel");

        // UTC+8 has moved on to the 11th at 16:00 UTC; the member's day is still the device's.
        QTest::newRow("UTC device at 17:00") << QByteArray("UTC") << QDateTime(QDate(2026, 3, 10), QTime(17, 0), QTimeZone::utc())
                                              << "2026-03-10" << "2026-03-09" << "03-09" << "03-08";
        // And a device ahead of UTC+8 moves on first.
        QTest::newRow("Tokyo at 00:30") << QByteArray("Asia/Tokyo")
                                         << QDateTime(QDate(2026, 3, 1), QTime(0, 30), QTimeZone("Asia/Tokyo"))
                                         << "2026-03-01" << "2026-02-28" << "02-28" << "02-27";
        // Across New York's clock changes the earlier pages are the calendar's days: 24 hours
        // back lands two days back after spring's, and on today after autumn's.
        QTest::newRow("New York after spring's change")
            << QByteArray("America/New_York") << QDateTime(QDate(2026, 3, 9), QTime(0, 30), QTimeZone("America/New_York"))
            << "2026-03-09" << "2026-03-08" << "03-08" << "03-07";
        QTest::newRow("New York after autumn's change")
            << QByteArray("America/New_York") << QDateTime(QDate(2026, 11, 1), QTime(23, 30), QTimeZone("America/New_York"))
            << "2026-11-01" << "2026-10-31" << "10-31" << "10-30";
        QTest::newRow("Shanghai at 00:30") << QByteArray("Asia/Shanghai")
                                            << QDateTime(QDate(2026, 3, 1), QTime(0, 30), QTimeZone("Asia/Shanghai"))
                                            << "2026-03-01" << "2026-02-28" << "02-28" << "02-27";
    }

    void dayKeys()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        QFETCH(QString, today);
        QFETCH(QString, yesterdayKey);
        QFETCH(QString, yesterdayLabel);
        QFETCH(QString, bfYesterdayLabel);
        ScopedManualClock clock(now, QTimeZone(zone));
        QCOMPARE(ServiceDays::todayDate(now), today);
        QCOMPARE(ServiceDays::yesterdayYMDdate(now), yesterdayKey);
        QCOMPARE(ServiceDays::yesterdayDate(now), yesterdayLabel);
        QCOMPARE(ServiceDays::bfYesterdayDate(now), bfYesterdayLabel);
        QCOMPARE(ServiceDays::monthKey(now), today.left(7));
        // Yesterday's page reads the total of the day its label names.
        PedometerStore store;
        const QString at = yesterdayKey + QStringLiteral(" 10:00:00");
        store.addStepPeriod(at, at, 800, QStringLiteral("ZRT-370D9C01BAD9"));
        QCOMPARE(store.totalNumberByDate(ServiceDays::storeMomentOfDayBefore(now, 1)), 800);
    }
};

KORVANE_TEST_MAIN(TestWalkingPages)
#include "tst_walkingpages.moc"
