/*
 * Drives the sync feedback through its start and end calls on a hand-moved clock and checks which
 * views are shown after each step. Every test builds a fresh rig under its own clock, so no state
 * passes from one to the next and no real time is waited for. Qt Test runs the private slots as
 * tests and calls a slot once per row of the slot named like it with "_data" added. An own-band
 * ending counts only after a start, while the cloud endings show their picture even without one.
 */
#include "home/walking/syncfeedback.h"
#include "support/manualclock.h"
#include "platform/ui/images.h"
#include "support/testmain.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {
/// The feedback views in an area, with the caption beside today's count shown.
struct Rig
{
    // Must stay first: the caption and the feedback are both built on it. Destruction runs
    // backwards, so the feedback goes first and the area then deletes the caption as its child.
    QWidget area;
    QLabel *caption = new QLabel(QStringLiteral("今日步数"), &area);
    SyncFeedback feedback{&area, caption};

    // The area has to be shown, because isVisible() is false for a child whose parent is hidden
    // and the visibility checks would fail.
    Rig()
    {
        area.resize(268, 200);
        feedback.layoutFor(268, 200);
        area.show();
    }
};
} // namespace

/// The sync feedback next to today's count: frame animations and the fading endings.
class TestSyncFeedback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void framesArePreparedOnceAndHidden_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("cycleMs");
        QTest::newRow("own band") << "animationImageView" << 7 << 1000;
        QTest::newRow("Xiaomi") << "xiaoMiAnimationImageView" << 10 << 2000;
        QTest::newRow("Misfit") << "misfitAnimationImageView" << 9 << 2000;
        QTest::newRow("waiting") << "waitingImageView" << 6 << 1000;
    }

    void framesArePreparedOnceAndHidden()
    {
        QFETCH(QString, view);
        QFETCH(int, frames);
        QFETCH(int, cycleMs);
        // Declared before the rig, so the manual clock is in place when the views are built and
        // outlives them.
        ScopedManualClock clock;
        Rig rig;
        // The row's text is the view's object name; a wrong name gives null, and the next check
        // ends the test before it is used.
        auto *animation = rig.area.findChild<FrameAnimationView *>(view);
        QVERIFY(animation);
        QVERIFY(animation->isHidden());
        QCOMPARE(animation->frameCount(), frames);
        QCOMPARE(animation->cycle(), std::chrono::milliseconds(cycleMs));
        // Drawn once it first plays, not while the home screen is built.
        QVERIFY(animation->pixmap().isNull());

        // The frames follow the clock and go round until stopped.
        animation->startAnimating();
        QVERIFY(!animation->pixmap().isNull());
        // Whole-number division: 7 frames in 1000 ms give 142 ms, a little under an even share,
        // and frame 1 is already expected then.
        clock->advance(std::chrono::milliseconds(cycleMs / frames));
        QCOMPARE(animation->currentFrame(), 1);
        // One full cycle later, at 1142 ms for 7 frames, the animation has passed its last frame
        // and stands at frame 1 again.
        clock->advance(std::chrono::milliseconds(cycleMs));
        QCOMPARE(animation->currentFrame(), 1);
        animation->stopAnimating();
        QVERIFY(!animation->isAnimating());
    }

    void ownBandSyncEnds_data()
    {
        QTest::addColumn<bool>("success");
        QTest::newRow("done") << true;
        QTest::newRow("failed") << false;
    }

    void ownBandSyncEnds()
    {
        QFETCH(bool, success);
        ScopedManualClock clock;
        Rig rig;
        SyncFeedback &f = rig.feedback;
        f.startEquipmentUpdate();
        QVERIFY(f.isEquipment());
        QVERIFY(f.animationImageView()->isVisible());
        QVERIFY(f.animationImageView()->isAnimating());

        success ? f.equipmentSuccess() : f.equipmentFailed();
        FadingPictureView *shown = success ? f.successImageView() : f.failedImageView();
        FadingPictureView *other = success ? f.failedImageView() : f.successImageView();
        QVERIFY(!f.isEquipment());
        QVERIFY(!f.animationImageView()->isAnimating());
        QVERIFY(f.animationImageView()->isHidden());
        QVERIFY(shown->isVisible());
        QVERIFY(other->isHidden());
        QCOMPARE(shown->opacity(), 1.0);
        // The two steps pin the end to the millisecond: still visible at 3999 ms, hidden at 4000
        // ms.
        clock->advance(3999ms);
        QVERIFY(shown->isVisible());
        clock->advance(1ms);
        QVERIFY(shown->isHidden());
    }

    // Both endings are ignored when no own-band sync was started, so neither picture appears.
    void ownBandEndingWithoutASyncShowsNothing()
    {
        ScopedManualClock clock;
        Rig rig;
        rig.feedback.equipmentSuccess();
        rig.feedback.equipmentFailed();
        QVERIFY(rig.feedback.successImageView()->isHidden());
        QVERIFY(rig.feedback.failedImageView()->isHidden());
    }

    void cloudPull_data()
    {
        QTest::addColumn<bool>("xiaoMi");
        QTest::addColumn<int>("ending"); // 0 no change, 1 success, 2 failure
        QTest::newRow("Xiaomi, same figures") << true << 0;
        QTest::newRow("Xiaomi, new figures") << true << 1;
        QTest::newRow("Misfit, pull failed") << false << 2;
        QTest::newRow("Misfit, same figures") << false << 0;
    }

    void cloudPull()
    {
        QFETCH(bool, xiaoMi);
        QFETCH(int, ending);
        ScopedManualClock clock;
        Rig rig;
        SyncFeedback &f = rig.feedback;
        FrameAnimationView *band = xiaoMi ? f.xiaoMiAnimationImageView() : f.misfitAnimationImageView();
        xiaoMi ? f.startXiaoMiUpdate() : f.startMisfitUpdate();
        QVERIFY(band->isVisible() && band->isAnimating());
        QVERIFY(f.waitingImageView()->isVisible() && f.waitingImageView()->isAnimating());
        QVERIFY(rig.caption->isHidden());
        QVERIFY(f.stepTypeIconImageView()->isHidden());

        FadingPictureView *picture = f.noChangeImageView();
        if (ending == 0) {
            xiaoMi ? f.stopXiaoMiNoChange() : f.stopMisfitNoChange();
        } else {
            // The flag picks the picture: ending 1 passes true and expects success, ending 2
            // passes false and expects failure.
            xiaoMi ? f.stopXiaoMiUpdateSuccess(ending == 1) : f.stopMisfitUpdateSuccess(ending == 1);
            picture = ending == 1 ? f.successImageView() : f.failedImageView();
        }
        QVERIFY(!band->isAnimating() && band->isHidden());
        QVERIFY(!f.waitingImageView()->isAnimating() && f.waitingImageView()->isHidden());
        QVERIFY(rig.caption->isHidden());
        QVERIFY(f.stepTypeIconImageView()->isVisible());
        // The icon tells the source of the figures; it is compared by its pixels, as the view may
        // hold a different pixmap object.
        const QPixmap icon = Images::named(xiaoMi ? QStringLiteral("walkXiaoMi_icon") : QStringLiteral("walkMisfit_icon"));
        QCOMPARE(f.stepTypeIconImageView()->pixmap().toImage(), icon.toImage());
        QVERIFY(picture->isVisible());
        clock->advance(FadingPictureView::kFadeDuration);
        QVERIFY(picture->isHidden());
        // The band's icon stays, the caption stays hidden.
        QVERIFY(f.stepTypeIconImageView()->isVisible());
        QVERIFY(rig.caption->isHidden());
    }

    // Both bands share the no-change picture. Shown at 0 s and again at 3 s, it is still visible
    // at 6 s, past the first fade's end at 4 s, and goes at 7 s.
    void aSecondFadeRestartsTheTime()
    {
        ScopedManualClock clock;
        Rig rig;
        SyncFeedback &f = rig.feedback;
        f.stopXiaoMiNoChange();
        clock->advance(3s);
        f.stopMisfitNoChange();
        clock->advance(3s);
        QVERIFY(f.noChangeImageView()->isVisible());
        clock->advance(1s);
        QVERIFY(f.noChangeImageView()->isHidden());
    }
};

KORVANE_TEST_MAIN(TestSyncFeedback)
#include "tst_syncfeedback.moc"
