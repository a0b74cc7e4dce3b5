/*
 * Opens the share card in a real Window and checks what it shows, what it hands to the share kit
 * and how it takes the answer. init() installs a manual clock and a recording ShareKit, and open()
 * puts a card with a given model on a screen of a given size. A click on a share button ends in
 * the recorder, which keeps the picture, the parts visible at that moment and the completion.
 * Tests call that completion themselves, so success, cancelling and a card already gone can each
 * be played out. The badge rules are checked on ShareModel alone, without a window.
 */
#include "competitions/ranking/shareweixinviewcontroller.h"
#include "competitions/views/roundedimageview.h"
#include "platform/kits/analyticskit.h"
#include "platform/kits/sharekit.h"
#include "support/manualclock.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/shownlabel.h"
#include "platform/ui/toast.h"
#include "platform/ui/window.h"
#include "support/drawncolours.h"
#include "support/grab.h"
#include "support/longnames.h"
#include "support/stackedmarks.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

/// Records each share with what the card showed at that moment, and answers when told.
class RecordingShareKit final : public ShareKit
{
public:
    struct Share {
        Target target;
        QImage image;
        QStringList shown; // the card's named parts visible at the call
    };
    bool isWXAppInstalled() override { return true; }
    // Nothing is answered here. The completion is only stored, which leaves the card waiting until
    // a test calls it with a code of its choice.
    void shareImageToTarget(Target target, const QImage &image, QWidget *from, Completion completion) override
    {
        QStringList shown;
        // Visibility has to be read during the call, since the card puts its parts back before the
        // click returns. isHidden() looks at the widget's own flag, so a hidden ancestor makes no
        // difference. Names are added in this fixed order, which expected lists must follow.
        for (const char *name : {"bottomContentView", "shareBottomContentView", "backBtn", "shareTitleLabel"})
            if (auto *w = from->findChild<QWidget *>(QLatin1String(name)); w && !w->isHidden())
                shown << QLatin1String(name);
        shares.append({target, image, shown});
        completions.append(std::move(completion));
    }
    // Entry n of this list and of completions belong to the same call, as both are appended
    // together.
    QList<Share> shares;
    QList<Completion> completions;
};

// Looks through all calls recorded since the last clear(), so a test that wants to know about a
// later event must clear the log first.
bool sentEvent(const QString &name)
{
    const auto calls = AnalyticsKit::instance().calls();
    return std::any_of(calls.cbegin(), calls.cend(), [&](const AnalyticsKit::Call &c) { return c.name == name; });
}

/// The ranking share card: its badge, texts, the picture it shares and what follows.
class TestShareCard : public QObject
{
    Q_OBJECT

    ShareWeiXinViewController *open(const ShareModel &model, QSize size)
    {
        // Size and model are set before the card is shown, so it is laid out and filled for them
        // from the start. The caller gets a plain pointer and must not delete it: the card goes
        // when the window's root is replaced.
        m_window->setScreenSize(size);
        auto *card = new ShareWeiXinViewController;
        card->setShareModel(model);
        auto *nav = new NavigationController(card);
        nav->setNavigationBarHidden(true);
        m_window->setRootViewController(nav);
        m_window->makeKeyAndVisible();
        return card;
    }

    static ShareModel model()
    {
        // The values are matched to ShareModel's fields by position, so reordering the fields
        // there would silently change this card. With rank 5, 8000 steps and 20 people it is
        // neither first nor last.
        return {u"本人"_s, u"5"_s, u"8000"_s, u"一组"_s, u"a/1.png"_s, u"20"_s};
    }

private Q_SLOTS:
    void init()
    {
        // 09:05 has a single-digit hour and minute, so the time text shows whether both are padded
        // with zeros.
        m_clock = std::make_unique<ScopedManualClock>(QDateTime(QDate(2026, 12, 14), QTime(9, 5), QTimeZone("Asia/Shanghai")));
        m_kit = std::make_unique<RecordingShareKit>();
        ShareKit::setInstance(m_kit.get());
        // The analytics log is shared by the whole process. Events left by an earlier test would
        // otherwise satisfy sentEvent().
        AnalyticsKit::instance().clear();
        m_window = std::make_unique<Window>();
    }

    void cleanup()
    {
        // The window goes first, while the kit and clock its card may use still exist. The kit is
        // taken out of ShareKit before it is destroyed, so that instance() never points at a dead
        // object.
        m_window.reset();
        ShareKit::setInstance(nullptr);
        m_kit.reset();
        m_clock.reset();
        // Objects given to deleteLater() wait for an event loop, which may not run between tests.
        // Sending the event by hand keeps them from living on into the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void badge_data()
    {
        QTest::addColumn<QString>("rank");
        QTest::addColumn<QString>("all");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("badge");
        // First place earns the top badge, but only when rank, total and steps are all usable: the
        // rows below pair rank 1 with a total of "--" or 0, or with steps of "--", and get the
        // encouraging one.
        QTest::newRow("first of 20") << u"1"_s << u"20"_s << u"8000"_s << u"wx_hightest_icon.png"_s;
        QTest::newRow("last of 20") << u"20"_s << u"20"_s << u"8000"_s << u"wx_encourage_icon.png"_s;
        QTest::newRow("5 of 20 at 0 steps") << u"5"_s << u"20"_s << u"0"_s << u"wx_encourage_icon.png"_s;
        // Neither first nor last, with steps above 0, is the one case here that gives this badge.
        QTest::newRow("5 of 20") << u"5"_s << u"20"_s << u"8000"_s << u"wx_attempt_icon.png"_s;
        QTest::newRow("no summary") << u"5"_s << QString() << u"8000"_s << u"wx_encourage_icon.png"_s;
        QTest::newRow("all --") << u"1"_s << u"--"_s << u"8000"_s << u"wx_encourage_icon.png"_s;
        QTest::newRow("all 0") << u"1"_s << u"0"_s << u"8000"_s << u"wx_encourage_icon.png"_s;
        QTest::newRow("no rank") << u"--"_s << u"20"_s << u"8000"_s << u"wx_encourage_icon.png"_s;
        QTest::newRow("steps --") << u"1"_s << u"20"_s << u"--"_s << u"wx_encourage_icon.png"_s;
    }

    void badge()
    {
        QFETCH(QString, rank);
        QFETCH(QString, all);
        QFETCH(QString, steps);
        QFETCH(QString, badge);
        ShareModel m;
        m.rank = rank;
        m.allPeople = all;
        m.steps = steps;
        QCOMPARE(m.badgeName(), badge);
    }

    void rankFromTheOwnRow_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("rank");
        QTest::newRow("none yet") << QString() << u"--"_s;
        QTest::newRow("0") << u"0"_s << u"--"_s;
        QTest::newRow("7") << u"7"_s << u"7"_s;
    }

    void rankFromTheOwnRow()
    {
        QFETCH(QString, own);
        QFETCH(QString, rank);
        // An empty rank and 0 both turn into "--", which badge() in turn treats as no rank.
        QCOMPARE(ShareModel::rankOf(own), rank);
    }

    void texts()
    {
        ShareWeiXinViewController *card = open(model(), QSize(320, 568));
        QCOMPARE(card->findChild<QLabel *>(u"nameLabel"_s)->text(), u"本人"_s);
        QCOMPARE(card->findChild<QLabel *>(u"stepLabel"_s)->text(), u"8000"_s);
        QCOMPARE(card->findChild<QLabel *>(u"timeLabel"_s)->text(), u"分享时间:2026年12月14日 09:05"_s);
        // This part belongs to the shared picture alone, so it must be hidden while the card is
        // just being looked at.
        QVERIFY(card->findChild<QWidget *>(u"bottomContentView"_s)->isHidden());
        QVERIFY(sentEvent(u"ID_GO_SHARE_COME_IN"_s));
    }

    void textsOfStackedMarksAreShownCut_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("320") << QSize(320, 568);
        QTest::newRow("375") << QSize(375, 667);
    }
    void textsOfStackedMarksAreShownCut()
    {
        // A ranking row's name and steps, each one letter carrying 800,000 marks.
        QFETCH(QSize, screen);
        ShareModel stacked = model();
        stacked.name = StackedMarks::stacked(stacked.name);
        stacked.steps = StackedMarks::stacked(stacked.steps);
        ShareWeiXinViewController *card = open(stacked, screen);
        QCoreApplication::processEvents();
        for (const char *name : {"nameLabel", "stepLabel"})
            QCOMPARE(StackedMarks::shownCutTexts(card->findChild<QLabel *>(QLatin1String(name))), 1);
        // The count over the whole card equals the two labels checked above, so no other text on
        // it is cut.
        QCOMPARE(StackedMarks::shownCutTexts(card), 2);
        grabForEyes(m_window.get(), u"share-card-stacked-%1"_s.arg(screen.width()));
    }

    void figuresBySize_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("photoSide");
        QTest::addColumn<qreal>("border");
        QTest::addColumn<int>("nameFont");
        QTest::addColumn<int>("captionFont");
        QTest::addColumn<int>("timeFont");
        QTest::addColumn<int>("captionGap"); // from the line's bottom to the caption's top
        // The columns after the screen are photo side, border, three font sizes and the gap. 320
        // has its own set, while 375 and 414 share one.
        QTest::newRow("320 × 480") << QSize(320, 480) << 55 << 2.5 << 14 << 13 << 11 << 4;
        QTest::newRow("375 × 667") << QSize(375, 667) << 70 << 3.0 << 16 << 15 << 12 << 6;
        QTest::newRow("414 × 736") << QSize(414, 736) << 70 << 3.0 << 16 << 15 << 12 << 6;
    }
    void figuresBySize()
    {
        QFETCH(QSize, screen);
        QFETCH(int, photoSide);
        QFETCH(qreal, border);
        ShareWeiXinViewController *card = open(model(), screen);
        auto *photo = card->findChild<RoundedImageView *>(u"photoImageView"_s);
        QCOMPARE(photo->size(), QSize(photoSide, photoSide));
        // A radius of half the side makes the photo a circle, for example 27.5 for 55.
        QCOMPARE(photo->cornerRadius(), photoSide / 2.0);
        QCOMPARE(photo->borderWidth(), border);
        QCOMPARE(photo->borderColor(), QColor(u"#6ee3f3"_s));
        const auto fontOf = [card](const char *name) {
            auto *label = card->findChild<QLabel *>(QLatin1String(name));
            // Fonts from a style sheet reach a widget only when it is polished, so the size is
            // read after forcing that.
            label->ensurePolished();
            return label->font().pixelSize();
        };
        QTEST(fontOf("nameLabel"), "nameFont");
        QTEST(fontOf("todayStepTextLabel"), "captionFont");
        QTEST(fontOf("timeLabel"), "timeFont");
        const QWidget *line = card->findChild<QWidget *>(u"yellowLineView"_s);
        // QRect::bottom() is the last row inside the rectangle, one less than y plus height, hence
        // the + 1. A line at y 100 and 2 high has its bottom at 101, and a caption at 106 gives a
        // gap of 4.
        QTEST(card->findChild<QWidget *>(u"todayStepTextLabel"_s)->y() - (line->geometry().bottom() + 1), "captionGap");
    }

    // At every size the 今日步数 caption is drawn whole and ends clear of the card's edge,
    // and the badge's check stands in a round circle, its band across the card's width.
    void captionWholeAndBadgeRound_data()
    {
        QTest::addColumn<QSize>("screen");
        for (const QSize size : {QSize(320, 480), QSize(320, 568), QSize(375, 667), QSize(414, 736)})
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
    }
    void captionWholeAndBadgeRound()
    {
        QFETCH(QSize, screen);
        ShareWeiXinViewController *card = open(model(), screen);
        QCoreApplication::processEvents();
        // Widget coordinates are used below as pixel positions in this grab, which holds at a
        // device pixel ratio of 1.
        const QImage shown = m_window->grab().toImage();
        const auto onWindow = [this](const QWidget *w) { return QRect(w->mapTo(m_window.get(), QPoint(0, 0)), w->size()); };
        // Gives the smallest rectangle around the pixels that pass the test, or an empty one if
        // none do. The area is clamped to the image because the caption's is widened beyond its
        // label and could reach outside.
        const auto inkOf = [](const QImage &image, const QRect &area, const std::function<bool(QRgb)> &is) {
            QRect ink;
            for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
                for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
                    if (is(image.pixel(x, y)))
                        ink |= QRect(x, y, 1, 1);
            return ink;
        };
        // Red and blue must be close and the pixel dark enough, which accepts the text's grey and
        // leaves out both the white card and the teal parts.
        const auto grey = [](QRgb p) { return qGray(p) < 200 && std::abs(qRed(p) - qBlue(p)) < 16; };

        // The caption as drawn, against the same text drawn with room to spare.
        auto *caption = card->findChild<QLabel *>(u"todayStepTextLabel"_s);
        const QRect cardRect = onWindow(card->findChild<QWidget *>(u"secondContentView"_s));
        const QRect captionRect = onWindow(caption);
        // The area reaches 4 rows above the label and 8 below it, so ink that leaves the label is
        // measured too.
        const QRect drawn = inkOf(shown, captionRect.adjusted(0, -4, 0, 8), grey);
        // Three times the label's height with centred text leaves a full label height free above
        // and below, so nothing can be clipped in this copy.
        QImage free(captionRect.width(), captionRect.height() * 3, QImage::Format_RGB32);
        free.fill(Qt::white);
        {
            // The block ends the painter before the image is read.
            QPainter p(&free);
            p.setFont(caption->font());
            p.setPen(Qt::black);
            p.drawText(free.rect(), Qt::AlignCenter, caption->text());
        }
        const QRect whole = inkOf(free, free.rect(), grey);
        // Fewer rows of ink than in the free drawing mean that the top or bottom of the glyphs was
        // cut off.
        QVERIFY2(drawn.height() >= whole.height(),
                 qPrintable(u"caption ink %1 rows high, %2 drawn freely"_s.arg(drawn.height()).arg(whole.height())));
        QVERIFY2(drawn.bottom() + 2 <= cardRect.bottom(),
                 qPrintable(u"caption ink to %1, card to %2"_s.arg(drawn.bottom()).arg(cardRect.bottom())));

        // The badge: its teal circle as wide as tall, its band across the card.
        const QRect badgeRect = onWindow(card->findChild<QLabel *>(u"levelImageView"_s));
        // The pale band, #e5f7fa, has a red of 229 and so stays out of the circle's bounds. The
        // white check inside doesn't matter, because only the outermost teal pixels set the
        // rectangle.
        const QRect circle = inkOf(shown, badgeRect, [](QRgb p) { return qRed(p) < 100 && qBlue(p) > 150; });
        QVERIFY(!circle.isEmpty());
        QVERIFY2(std::abs(circle.width() - circle.height()) <= 1,
                 qPrintable(u"circle %1 x %2"_s.arg(circle.width()).arg(circle.height())));
        // Both points lie 8 pixels inside opposite corners, away from the circle. Finding the
        // band's colour at each shows that it fills the badge's whole width.
        for (const QPoint corner : {badgeRect.topLeft() + QPoint(8, 8), badgeRect.bottomRight() - QPoint(8, 8)})
            QCOMPARE(QColor(shown.pixel(corner)), QColor(u"#e5f7fa"_s));
    }

    void titleBarIsTeal_data()
    {
        QTest::addColumn<QSize>("screen");
        // The smallest screen's content starts under the bar, which is then the card's own.
        QTest::newRow("320 × 480") << QSize(320, 480);
        QTest::newRow("375 × 667") << QSize(375, 667);
    }

    void titleBarIsTeal()
    {
        QFETCH(QSize, screen);
        ShareWeiXinViewController *card = open(model(), screen);
        QCoreApplication::processEvents();
        // As the window shows it: the white 返回 and 分享 stand on teal: nearly every pixel of the bar is coloured.
        const QRect bar(0, 20, screen.width(), 44);
        // The bar is given in the card's coordinates but counted on the window, so it is shifted
        // by the card's place there.
        const int coloured = DrawnColours::colouredPixels(m_window.get(), bar.translated(card->mapTo(m_window.get(), QPoint())));
        // One tenth is left for the white texts. At 320 the bar has 320 * 44 = 14080 pixels, and
        // more than 12672 must be coloured.
        QVERIFY2(coloured > bar.width() * bar.height() * 9 / 10,
                 qPrintable(u"%1 coloured of %2"_s.arg(coloured).arg(bar.width() * bar.height())));
    }

    void picture_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QStringList>("pictured");
        QTest::newRow("375 × 667") << QSize(375, 667) << QStringList{u"bottomContentView"_s};
        QTest::newRow("320 × 568") << QSize(320, 568) << QStringList{u"bottomContentView"_s};
        // Off the smallest screen the back button and title sit outside the pictured content.
        QTest::newRow("320 × 480") << QSize(320, 480)
                                   << QStringList{u"bottomContentView"_s, u"backBtn"_s, u"shareTitleLabel"_s};
    }

    void picture()
    {
        QFETCH(QSize, screen);
        QFETCH(QStringList, pictured);
        ShareWeiXinViewController *card = open(model(), screen);
        card->findChild<QPushButton *>(u"wxShareToFriendCircleBtn"_s)->click();
        QCOMPARE(m_kit->shares.size(), 1);
        const auto share = m_kit->shares.first();
        QCOMPARE(share.target, ShareKit::Target::WeChatTimeline);
        // The normal bottom part is missing from each expected list: for the picture it gives way
        // to bottomContentView.
        QCOMPARE(share.shown, pictured);
        // The picture is taken in device pixels, so a ratio of 2 would turn 375 × 667 into 750 ×
        // 1334.
        QCOMPARE(share.image.size(), screen * card->devicePixelRatioF());
        if (const QString dir = qEnvironmentVariable("KORVANE_GRAB_DIR"); !dir.isEmpty())
            share.image.save(dir + u"/share-picture-%1x%2.png"_s.arg(screen.width()).arg(screen.height()));
        grabForEyes(m_window.get(), u"share-card-%1x%2"_s.arg(screen.width()).arg(screen.height()));
        QVERIFY(!share.image.hasAlphaChannel());
        // Restored at once.
        for (const char *name : {"shareBottomContentView", "backBtn", "shareTitleLabel"})
            QVERIFY2(!card->findChild<QWidget *>(QLatin1String(name))->isHidden(), name);
        QVERIFY(card->findChild<QWidget *>(u"bottomContentView"_s)->isHidden());
        // Swapping the bottom parts must not leave the layout shifted: the time label again ends
        // exactly where the normal bottom part begins.
        const QWidget *time = card->findChild<QWidget *>(u"timeLabel"_s);
        QCOMPARE(time->geometry().bottom() + 1, card->findChild<QWidget *>(u"shareBottomContentView"_s)->y());
    }

    // A name, however long and with a line break, is drawn on one line of the card and of
    // the picture it shares, ending in an ellipsis after whole glyphs where it does not fit.
    void longNameOnOneLine_data()
    {
        // Must come before the rows added here, as it is this call that declares the width and
        // name columns they stream into.
        addLongNameRows();
        for (const int width : {320, 414})
            QTest::addRow("line break, %d", width) << width << u"王伟\n伟伟伟伟伟伟伟伟伟伟伟伟伟伟伟伟伟伟伟伟伟伟伟伟伟伟"_s;
    }

    void longNameOnOneLine()
    {
        QFETCH(int, width);
        QFETCH(QString, name);
        ShareModel shared = model();
        shared.name = name;
        ShareWeiXinViewController *card = open(shared, QSize(width, 667));
        card->findChild<QPushButton *>(u"wxShareToFriendCircleBtn"_s)->click();
        QCOMPARE(m_kit->shares.size(), 1);
        const auto *label = card->findChild<ShownLabel *>(u"nameLabel"_s);
        const QString drawn = label->drawnText(); // as the picture drew it
        // The line break is expected as a space, so the text stays on one line without losing what
        // follows the break.
        const QString oneLine = QString(name).replace(u'\n', u' ');
        // The expectation follows from the label's own font and width, so the same name may be
        // whole at 414 and cut at 320.
        if (label->fontMetrics().horizontalAdvance(oneLine) <= label->width())
            QCOMPARE(drawn, oneLine); // a name the card has room for is whole
        else
            QVERIFY2(drawn.endsWith(QChar(0x2026)), qPrintable(drawn));
        // The ellipsis counts towards the width too: a text that fitted only before it was added
        // fails here.
        QVERIFY(label->fontMetrics().horizontalAdvance(drawn) <= label->width());
    }

    void completion_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("told");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("cancelled") << -2 << false;
    }

    void completion()
    {
        QFETCH(int, code);
        QFETCH(bool, told);
        ShareWeiXinViewController *card = open(model(), QSize(375, 667));
        card->findChild<QPushButton *>(u"wxShareToFriendBtn"_s)->click();
        QCOMPARE(m_kit->shares.first().target, ShareKit::Target::WeChatSession);
        // The recorder kept the callback, so the answer arrives after the click has returned, as
        // it would from another app.
        m_kit->completions.first()(code);
        QCOMPARE(sentEvent(u"ID_GO_SHARE_SUCCESS"_s), told);
        Toast *toast = Toast::current(m_window.get());
        // No toast at all reads as an empty string, so one comparison covers both the message and
        // its absence.
        QCOMPARE(toast ? toast->text() : QString(), told ? u"分享成功！"_s : QString());
    }

    void completionAfterThePopTouchesNothing()
    {
        // QPointer turns null when the card is destroyed, which is how the test knows that it is
        // really gone.
        QPointer<ShareWeiXinViewController> card = open(model(), QSize(375, 667));
        card->findChild<QPushButton *>(u"wxShareToFriendBtn"_s)->click();
        m_window->setRootViewController(new NavigationController(new ShareWeiXinViewController));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Keeps the event loop running until the card is destroyed, in case this takes more than
        // the deferred deletes sent above.
        QTRY_VERIFY(!card);
        // Drops what both cards have logged so far, so that only an event caused by the late
        // answer could be found.
        AnalyticsKit::instance().clear();
        // The kit still holds the callback of a destroyed card. Calling it must neither reach into
        // that card nor report a success.
        m_kit->completions.first()(200);
        QVERIFY(!sentEvent(u"ID_GO_SHARE_SUCCESS"_s));
    }

    void devSwitchSavesThePictureAndAnswers()
    {
        TestEnv env;
        // Takes the recorder out, so instance() gives the kit that has the developer switch.
        ShareKit::setInstance(nullptr);
        ShareKit &kit = ShareKit::instance();
        QVERIFY(!kit.isWXAppInstalled());
        kit.setDevSharing(true);
        QVERIFY(kit.isWXAppInstalled());
        QWidget from;
        int answered = 0;
        QImage picture(10, 10, QImage::Format_RGB32);
        picture.fill(Qt::red);
        kit.shareImageToTarget(ShareKit::Target::WeChatSession, picture, &from, [&](int code) { answered = code; });
        // The answer waits for the manual clock: still 0 right after the call, then 200 once a
        // second has been advanced.
        QCOMPARE(answered, 0);
        m_clock->clock().advance(std::chrono::seconds(1));
        QCOMPARE(answered, 200);
        QVERIFY(QFile::exists(env.root() + u"/shared/share-0.png"_s));
        // This kit is not owned by the test and outlasts it, so the switch and its records are put
        // back for whatever runs next.
        kit.setDevSharing(false);
        kit.clear();
    }

private:
    // Members are destroyed in reverse order, so window, kit, clock, the same order as in
    // cleanup().
    std::unique_ptr<ScopedManualClock> m_clock;
    std::unique_ptr<RecordingShareKit> m_kit;
    std::unique_ptr<Window> m_window;
};

} // namespace

KORVANE_TEST_MAIN(TestShareCard)
#include "tst_sharecard.moc"
