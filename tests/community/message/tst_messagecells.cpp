/*
 * Fills single message rows with records, without showing them, and checks texts, positions,
 * visibility and heights. Most tests build their row through filled(), then compare it with
 * literal coordinates or with the static height functions, which work from a record and a width
 * alone. Those functions and the row's own layout have to use the same text widths, so both are
 * checked against the same numbers. Recorder stands in as the delegate of all three row types to
 * log button clicks.
 */
#include "community/message/messagecells.h"
#include "platform/ui/outsidetext.h"
#include "shell/util/util.h"
#include "support/fingertap.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QLabel>
#include <QPushButton>
#include <QFontMetricsF>
#include <QTest>

namespace {

constexpr int kW = 375;

// Sizes the row before filling it, so that any layout done during the update already sees the
// width under test. The row has no parent and lives as long as the returned pointer.
template<typename Cell, typename Ref>
std::unique_ptr<Cell> filled(const Ref &record, int width = kW, int height = 120)
{
    auto cell = std::make_unique<Cell>();
    cell->resize(width, height);
    cell->updateUIWithModel(record, IndexPath{0, 0});
    return cell;
}

// The message is always unread, so the unread mark is expected to show. A link of "1" turns the
// row into the linked card, and "0" leaves it plain.
MsgSystemRef systemMessage(const QString &role, const QString &link, const QString &text)
{
    auto m = std::make_shared<MsgSystemModel>();
    m->role = role;
    m->link = link;
    m->message = text;
    m->unRead = true;
    return m;
}

// One object serves all three delegate interfaces. The prefix tells which callback ran and the
// rest tells which record it was given, so a mix-up between rows shows in the log.
struct Recorder : MsgSystemCellDelegate, MsgCommentCellDelegate, MsgGoodAtCellDelegate {
    QStringList calls;
    void finishDetailBtnClickedWithModel(const MsgSystemRef &m) override { calls << "detail:" + m->message; }
    void finishCommentPhotoClickedWithModel(const MsgCommentRef &m) override { calls << "comment:" + m->replyUID; }
    void finishGoodAtPhotoClickedWithModel(const MsgGoodAtRef &m) override { calls << "like:" + m->replyUID; }
};

} // namespace

/// The three message rows: who a system message is from, the linked card, the name and
/// group widths, the post picture of a like, the heights the centre gives them.
class TestMessageCells : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;

private Q_SLOTS:
    void systemRowBySenderRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("markX");
        QTest::newRow("the product's administrator") << "0" << QStringLiteral("Tessaly管理员") << 145;
        QTest::newRow("no role reads as the product's") << QString() << QStringLiteral("Tessaly管理员") << 145;
        // The unread mark moves with the sender: x is 130 here against 145 for the other name.
        QTest::newRow("the organisation's administrator") << "1" << QStringLiteral("机构管理员") << 130;
    }
    void systemRowBySenderRole()
    {
        QFETCH(QString, role);
        QFETCH(QString, name);
        QFETCH(int, markX);
        auto cell = filled<MsgSystemCell>(systemMessage(role, "0", QStringLiteral("欢迎")));
        QCOMPARE(cell->nameLabel()->text(), name);
        QCOMPARE(cell->unReadImageView()->x(), markX);
        // isHidden() reads the widget's own hide flag. isVisible() would be false for everything
        // here, because the row is never shown.
        QVERIFY(!cell->unReadImageView()->isHidden());
        QVERIFY(!cell->iconImageView()->pixmap().isNull());
        QCOMPARE(cell->messageLabel()->x(), 50);
    }

    void linkedSystemMessageIsTallerAndNarrower_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("375") << 375;
        QTest::newRow("320") << 320;
    }
    void linkedSystemMessageIsTallerAndNarrower()
    {
        QFETCH(int, width);
        const QString text = QStringLiteral("春季健走大赛即将开始，请各位同事做好准备。");
        const auto plain = systemMessage("0", "0", text);
        const auto linked = systemMessage("0", "1", text);
        // The text gets the row width less 62 in a plain row and less 72 in a linked one: 313 and
        // 303 points at 375, 258 and 248 at 320. The narrower text can wrap onto more lines, so
        // each case is measured separately.
        const qreal t0 = Util::getHeightWithText(text, 12, width - 62);
        const qreal t1 = Util::getHeightWithText(text, 12, width - 72);
        QCOMPARE(MsgSystemCell::getCellHeightWithModel(*plain, width), t0 + 55);
        // The linked row adds 44 points to the 55 around the text, 99 in all.
        QCOMPARE(MsgSystemCell::getCellHeightWithModel(*linked, width), t1 + 55 + 44);

        auto plainCell = filled<MsgSystemCell>(plain, width);
        auto linkedCell = filled<MsgSystemCell>(linked, width);
        // The label must be exactly as wide as the height calculation assumed. A narrower one
        // could wrap onto a line for which the row has no room.
        QCOMPARE(plainCell->messageLabel()->width(), width - 62);
        QCOMPARE(linkedCell->messageLabel()->width(), width - 72);
        QCOMPARE(linkedCell->messageLabel()->x(), 55);
        QVERIFY(plainCell->detailBtn()->isHidden());
        QVERIFY(plainCell->edgeView()->isHidden());
        QVERIFY(!linkedCell->detailBtn()->isHidden());
        QVERIFY(!linkedCell->edgeView()->isHidden());
        // The card ends with the detail button.
        QCOMPARE(linkedCell->edgeView()->geometry().bottom(), linkedCell->detailBtn()->geometry().bottom());
    }

    void longNameAndGroupAreElided_data()
    {
        QTest::addColumn<bool>("like");
        QTest::addColumn<int>("groupLimit");
        QTest::newRow("comment row") << false << 70;
        QTest::newRow("like row") << true << 60;
    }
    void longNameAndGroupAreElided()
    {
        QFETCH(bool, like);
        QFETCH(int, groupLimit);
        const QString longName = QStringLiteral("名字特别特别长的一位同事");
        const QString longGroup = QStringLiteral("人力资源与行政管理部");
        // Both row types are checked through their common base. This raw pointer owns nothing, so
        // the owner below must outlive every use of it.
        MsgPersonCell *cell = nullptr;
        std::unique_ptr<TableViewCell> owner;
        if (like) {
            auto m = std::make_shared<MsgGoodAtModel>();
            m->name = longName;
            m->department = longGroup;
            auto c = filled<MsgGoodAtCell>(m);
            // Taken before the move, since c is empty afterwards.
            cell = c.get();
            owner = std::move(c);
        } else {
            auto m = std::make_shared<MsgCommentModel>();
            m->name = longName;
            m->department = longGroup;
            m->comment = QStringLiteral("好");
            auto c = filled<MsgCommentCell>(m);
            cell = c.get();
            owner = std::move(c);
        }
        QCOMPARE(cell->nameLabel()->width(), 80);
        // The cut name ends in an ellipsis and fits its 80 points.
        const QString shown = cell->nameLabel()->text();
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        // Without its last character, the ellipsis, the shown text must be a true beginning of the
        // name.
        QVERIFY(longName.startsWith(shown.chopped(1)));
        QVERIFY(QFontMetricsF(cell->nameLabel()->font()).horizontalAdvance(shown) <= 80);
        QCOMPARE(cell->departmentLabel()->width(), groupLimit);
        // So does the group, in what the name leaves: never half a character.
        const QString group = cell->departmentLabel()->text();
        QVERIFY2(group.endsWith(QChar(0x2026)), qPrintable(group));
        // The group is cut together with its brackets, so the opening one stays and the closing
        // one gives way to the ellipsis.
        QVERIFY(QStringLiteral("(%1)").arg(longGroup).startsWith(group.chopped(1)));
        QVERIFY(QFontMetricsF(cell->departmentLabel()->font()).horizontalAdvance(group) <= groupLimit);
        // QRect::right() is the last column inside the rectangle, so 1 leads to the first free
        // column and 5 is the gap. With the name 80 wide, the group starts 85 to the right of the
        // name's left edge.
        QCOMPARE(cell->departmentLabel()->x(), cell->nameLabel()->geometry().right() + 1 + 5);
        QCOMPARE(cell->unReadImageView()->x(), cell->departmentLabel()->geometry().right() + 1 + 5);

        // A short name keeps its own width.
        if (auto *comment = qobject_cast<MsgCommentCell *>(cell)) {
            // Reached for the comment row only, because the cast gives null for a like row. The
            // same row is filled again, so this also shows that the 80-point width and the cut
            // text of the long name do not linger.
            auto m = std::make_shared<MsgCommentModel>();
            m->name = QStringLiteral("李");
            m->department = QStringLiteral("研发");
            comment->updateUIWithModel(m, {});
            QVERIFY(comment->nameLabel()->width() < 80);
            QCOMPARE(comment->nameLabel()->text(), QStringLiteral("李"));
            QCOMPARE(comment->departmentLabel()->text(), QStringLiteral("(研发)"));
        }
    }

    void outsideTextsAreCut()
    {
        // One letter carrying 100,000 combining marks froze the centre for seconds a layout, and
        // the rows measured it whole: the lines after it made them taller than what they show.
        const QString stacked = QStringLiteral("e") + QString(100000, QChar(0x0301)) + QStringLiteral("\nline").repeated(40);
        // What should remain is the letter, the permitted number of marks and an ellipsis. The
        // remaining marks and all 40 lines after them are gone.
        const QString shown = QStringLiteral("e") + QString(OutsideText::kMaxMarksPerCharacter, QChar(0x0301)) + QChar(0x2026);
        auto system = filled<MsgSystemCell>(systemMessage(QStringLiteral("0"), QStringLiteral("0"), stacked));
        QCOMPARE(system->messageLabel()->text(), shown);
        // Measuring the raw text must give the same height as measuring the cut text, in the plain
        // and in the linked row. Otherwise the row would be taller than what it shows.
        for (const char *link : {"0", "1"}) {
            QCOMPARE(MsgSystemCell::getCellHeightWithModel(*systemMessage(QStringLiteral("0"), QLatin1String(link), stacked), kW),
                     MsgSystemCell::getCellHeightWithModel(*systemMessage(QStringLiteral("0"), QLatin1String(link), shown), kW));
        }
        QCOMPARE(system->messageLabel()->height(),
                 filled<MsgSystemCell>(systemMessage(QStringLiteral("0"), QStringLiteral("0"), shown))->messageLabel()->height());

        auto m = std::make_shared<MsgCommentModel>();
        m->name = stacked;
        m->department = stacked;
        m->comment = stacked;
        m->title = stacked;
        auto comment = filled<MsgCommentCell>(m);
        QCOMPARE(comment->nameLabel()->text(), shown);
        // Here the text is cut first and bracketed afterwards, so the closing bracket survives. In
        // the width test above it is lost.
        QCOMPARE(comment->departmentLabel()->text(), QStringLiteral("(%1)").arg(shown));
        QCOMPARE(comment->commentLabel()->text(), shown);
        QCOMPARE(comment->titleLabel()->text(), shown);
        // Only the comment differs between the two records, so equal heights show that the comment
        // is cut before it is measured.
        MsgCommentModel honest = *m;
        honest.comment = shown;
        QCOMPARE(MsgCommentCell::getCellHeightWithModel(*m, kW), MsgCommentCell::getCellHeightWithModel(honest, kW));
    }

    void likePictureByWhatWasLiked_data()
    {
        QTest::addColumn<QString>("eventType");
        QTest::addColumn<QString>("titleType");
        QTest::addColumn<bool>("shown");
        // For a post, titleType decides: "2" shows the picture and "1" does not. A missing event
        // counts as a post. The ranking events "1" and "2" show a picture with titleType "1" and
        // with an empty one.
        QTest::newRow("a post with a picture") << "0" << "2" << true;
        QTest::newRow("a post of text") << "0" << "1" << false;
        QTest::newRow("no event reads as a post") << QString() << "1" << false;
        QTest::newRow("today's group ranking") << "1" << "1" << true;
        QTest::newRow("today's organisation ranking") << "2" << "" << true;
    }
    void likePictureByWhatWasLiked()
    {
        QFETCH(QString, eventType);
        QFETCH(QString, titleType);
        QFETCH(bool, shown);
        auto m = std::make_shared<MsgGoodAtModel>();
        m->eventType = eventType;
        m->titleType = titleType;
        auto cell = filled<MsgGoodAtCell>(m);
        QCOMPARE(!cell->photoImageView()->isHidden(), shown);
        QCOMPARE(cell->commentLabel()->text(), QStringLiteral("赞了你"));
        // The picture is checked only where it is visible. A visible view with a null pixmap would
        // leave a blank spot.
        if (shown)
            QVERIFY(!cell->photoImageView()->pixmap().isNull());
    }

    void commentRowHeights_data()
    {
        QTest::addColumn<bool>("hasComment");
        QTest::addColumn<int>("width");
        QTest::newRow("no text, 375") << false << 375;
        QTest::newRow("no text, 320") << false << 320;
        QTest::newRow("text, 375") << true << 375;
        QTest::newRow("text, 320") << true << 320;
    }
    void commentRowHeights()
    {
        QFETCH(bool, hasComment);
        QFETCH(int, width);
        MsgCommentModel m;
        const QString text = QStringLiteral("周末一起去爬山吧，路线我来定，保证风景好，步数也多。");
        if (hasComment)
            m.comment = text;
        // With text the height is the wrapped text plus 85, wrapped at the row width less 160: 215
        // points at 375 and 160 at 320. Without text it is a fixed 97, whatever the width.
        const qreal expected = hasComment ? Util::getHeightWithText(text, 12, width - 160) + 85 : 97;
        QCOMPARE(MsgCommentCell::getCellHeightWithModel(m, width), expected);
    }

    void buttonsTellTheDelegate()
    {
        Recorder recorder;
        // The link has to be "1", because the detail button is hidden in a plain row.
        auto system = filled<MsgSystemCell>(systemMessage("0", "1", QStringLiteral("看看")));
        system->setDelegate(&recorder);
        QTest::mouseClick(system->detailBtn(), Qt::LeftButton);

        auto comment = std::make_shared<MsgCommentModel>();
        comment->replyUID = QStringLiteral("1001");
        auto commentCell = filled<MsgCommentCell>(comment);
        commentCell->setDelegate(&recorder);
        // The button is found by its object name. If that name changes, findChild returns null and
        // there is nothing to click.
        QTest::mouseClick(commentCell->findChild<QPushButton *>(QStringLiteral("photoBtn")), Qt::LeftButton);

        auto like = std::make_shared<MsgGoodAtModel>();
        like->replyUID = QStringLiteral("1002");
        auto likeCell = filled<MsgGoodAtCell>(like);
        likeCell->setDelegate(&recorder);
        QTest::mouseClick(likeCell->findChild<QPushButton *>(QStringLiteral("photoBtn")), Qt::LeftButton);

        // Comparing the whole list also rules out extra calls: three clicks give three entries, in
        // click order, each with its own record.
        QCOMPARE(recorder.calls, (QStringList{QStringLiteral("detail:看看"), "comment:1001", "like:1002"}));
    }
};

KORVANE_TEST_MAIN(TestMessageCells)
#include "tst_messagecells.moc"
