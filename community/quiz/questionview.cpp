/*
 * Drives the quiz from request to verdict. start() fetches the question, a worker turns the reply
 * into a DayAnswer, and showQuestion() sizes the card and has the table ask this view for its
 * rows. rowSelected() fixes the first choice and sends its letter; answerReplied() stores the
 * right letter and runs showQuestion() again, this time with marks and a closing button.
 * m_answerIndex is the shared switch: it is -1 until a choice is made, and both the layout and the
 * row marks depend on it.
 */
#include "questionview.h"

#include "community/feed/communityui.h"

#include "platform/backgroundwork.h"
#include "platform/notificationcenter.h"
#include "platform/settings.h"
#include "platform/ui/outsidetext.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyfigure.h"
#include "shell/models/userinfo.h"
#include "shell/ui/loadingview.h"
#include "shell/util/util.h"

#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QVariantAnimation>
#include <QPushButton>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kCardWidth = 290;
constexpr int kTitleWidth = 258;
constexpr int kOptionWidth = 205;
/// How far the title's band reaches down over the card's top.
constexpr int kTitleOverCard = 5;

// Writes the value as two hex digits, zero-padded, in all three channels: 244 gives #f4f4f4 and
// 227 gives #e3e3e3.
QString grey(int value)
{
    return QStringLiteral("#%1%1%1").arg(value, 2, 16, QLatin1Char('0'));
}

} // namespace

QuestionDailyTableViewCell::QuestionDailyTableViewCell(QWidget *parent)
    : TableViewCell(kIdentifier, parent)
    , m_titleLabel(CommunityUi::plainLabel(this, "titleLabel", 12, "333333"))
    , m_backView(new QWidget(this))
    , m_right(CommunityUi::plainLabel(this, "right", 14, "20c1d7"))
    , m_error(CommunityUi::plainLabel(this, "error", 14, "e9595f"))
{
    setObjectName(kIdentifier);
    m_backView->setObjectName(u"backView"_s);
    m_backView->setAttribute(Qt::WA_StyledBackground);
    // The background is created after the title label and would be stacked over it, so it is sent
    // to the bottom.
    m_backView->lower();
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_right->setText(u"✔"_s);
    m_error->setText(u"✘"_s);
    m_right->hide();
    m_error->hide();
}

QuestionDailyTableViewCell::~QuestionDailyTableViewCell() = default;

// The extra 20 covers the 8 points above the title and the space below it. A text 15 high gives a
// row of 35, whose background runs from 3 down to 35, so neighbouring rows stay 3 points apart.
float QuestionDailyTableViewCell::getHeight(const QString &text)
{
    return float(Util::getHeightWithText(text, 12, kOptionWidth) + 20);
}

void QuestionDailyTableViewCell::setTitle(const QString &title)
{
    // The test is for null, not for empty: an empty text that is not null does clear the label.
    if (!title.isNull())
        m_titleLabel->setText(title);
    updateUI();
}

void QuestionDailyTableViewCell::updateUI()
{
    const QString text = m_titleLabel->text();
    // The title ends at 12 + 205 = 217 and the marks start at 258 - 28 = 230, so a long option
    // wraps before it reaches them.
    m_titleLabel->setGeometry(12, 8, kOptionWidth, int(std::ceil(Util::getHeightWithText(text, 12, kOptionWidth) + 1)));
    m_backView->setGeometry(0, 3, kTitleWidth, int(std::ceil(getHeight(text))) - 3);
    m_right->setGeometry(kTitleWidth - 28, 3, 24, m_backView->height());
    m_error->setGeometry(m_right->geometry());
    // The state is a plain int. A value outside the three known ones leaves the marks and the
    // background as they were.
    switch (m_questionstate) {
    case NoVerdict:
        m_right->hide();
        m_error->hide();
        m_backView->setStyleSheet(u"#backView { background: %1; }"_s.arg(grey(244)));
        break;
    case Right:
    case Wrong:
        m_right->setVisible(m_questionstate == Right);
        m_error->setVisible(m_questionstate == Wrong);
        m_backView->setStyleSheet(u"#backView { background: %1; }"_s.arg(grey(227)));
        break;
    default:
        break;
    }
}

QuestionView::QuestionView(QWidget *parent)
    : QWidget(parent)
    , m_backView(new QWidget(this))
    , m_showTop(CommunityUi::plainLabel(this, "showTop", 22, "ffffff"))
    , m_showIView(new QWidget(this))
    , m_questionTitle(CommunityUi::plainLabel(m_showIView, "questionTitle", 13, "333333"))
    , m_tableView(new TableView(m_showIView))
    , m_toastLabel(CommunityUi::plainLabel(m_showIView, "toastLabel", 14, "e58a00"))
    , m_confirmButton(new QPushButton(u"关闭"_s, m_showIView))
{
    setObjectName(u"QuestionView"_s);
    m_backView->setObjectName(u"backView"_s);
    m_backView->setAttribute(Qt::WA_StyledBackground);
    // A plain QWidget has no click signal, so a release on the backdrop is picked up in
    // eventFilter().
    m_backView->installEventFilter(this);
    m_showTop->setText(u"每日一题"_s);
    m_showTop->setAlignment(Qt::AlignCenter);
    // The title heads the card on a band of its own: over the dimmed feed, whose quiz row
    // says 每日一题 too, the two texts would run into each other.
    m_showTop->setStyleSheet(u"color: white; background: #20c1d7; border-top-left-radius: 5px;"
                             " border-top-right-radius: 5px;"_s);
    m_showIView->setObjectName(u"showIView"_s);
    m_showIView->setAttribute(Qt::WA_StyledBackground);
    m_showIView->setStyleSheet(u"#showIView { background: white; border: 1px solid #eeeeee; border-radius: 5px; }"_s);
    m_questionTitle->setWordWrap(true);
    m_questionTitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_tableView->setObjectName(u"tableView"_s);
    m_toastLabel->setAlignment(Qt::AlignCenter);
    m_confirmButton->setObjectName(u"confirmButton"_s);
    m_confirmButton->setStyleSheet(u"QPushButton { border: none; color: white; background: #20c1d7; border-radius: 4px; }"_s);
    // Both stay hidden until showQuestion() runs with a choice made.
    m_toastLabel->hide();
    m_confirmButton->hide();
    connect(m_confirmButton, &QPushButton::clicked, this, &QuestionView::goBack);
    connect(m_tableView, &TableView::didSelectRow, this, &QuestionView::rowSelected);
}

QuestionView::~QuestionView() = default;

void QuestionView::start()
{
    // Remembers who opened the quiz. answerReplied() compares this id with the member signed in by
    // then before it writes a score or a date.
    if (const auto member = AppDelegate::instance().userInfo())
        m_memberId = member->userId();
    m_answerIndex = -1;
    // The backdrop darkens from black at 0.4 to 0.5.
    auto *fade = new QVariantAnimation(m_backView);
    // As style sheet alpha the fade runs from 0.4 × 255 = 102 to 0.5 × 255 = 127.5, rounded to
    // 128.
    fade->setStartValue(0.4);
    fade->setEndValue(0.5);
    fade->setDuration(500);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(fade, &QVariantAnimation::valueChanged, m_backView, [this](const QVariant &alpha) {
        m_backView->setStyleSheet(u"#backView { background: rgba(0, 0, 0, %1); }"_s.arg(qRound(alpha.toDouble() * 255)));
    });
    // Sets the fade's first value directly, so the backdrop is dimmed without waiting for an
    // animation step.
    m_backView->setStyleSheet(u"#backView { background: rgba(0, 0, 0, 102); }"_s);
    // The animation deletes itself at its end; if the overlay is destroyed earlier, it goes with
    // its parent, the backdrop.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    // The handler never looks at its event, so it can be called with null to lay the overlay out
    // before the question arrives.
    resizeEvent(nullptr);
    loadQuestion();
}

void QuestionView::resizeEvent(QResizeEvent *)
{
    m_backView->setGeometry(rect());
    // Only a height of exactly 480 moves the content up by 40: the title band then starts at 45
    // instead of 85 and the card at 90 instead of 130.
    const int lift = height() == 480 ? 40 : 0;
    const int x = (width() - kCardWidth) / 2;
    // The band covers the card's rounded top corners.
    m_showTop->setGeometry(x, 80 - lift + kTitleOverCard, kCardWidth, 50);
    m_showIView->move(x, 130 - lift);
    // The first pass gives the card a provisional height of 120. Later passes find the width
    // already right and keep the height that showQuestion() worked out.
    if (m_showIView->width() != kCardWidth)
        m_showIView->resize(kCardWidth, 120);
    // The band was created before the card and would lie under it where they overlap, from 130 to
    // 135.
    m_showTop->raise();
}

bool QuestionView::eventFilter(QObject *watched, QEvent *event)
{
    // Only a release on the backdrop itself closes the quiz. Returning true ends the event here,
    // so the backdrop does not handle it after goBack().
    if (watched == m_backView && event->type() == QEvent::MouseButtonRelease) {
        goBack();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Both the close button and the backdrop end here, and the notification is posted whether or not a
// question was answered.
void QuestionView::goBack()
{
    NotificationCenter::defaultCenter().post(u"NOTIFICATION_DAILY_QUESTION_UPDATE"_s);
    Window::removeOverlay(this);
}

void QuestionView::showLoadingView()
{
    auto *loading = new LoadingView(this);
    loading->setGeometry(rect());
    loading->show();
}

// Finds the loading views by type, as no pointer to them is kept. It removes all that are open and
// does nothing when there are none.
void QuestionView::hideLoadingView()
{
    qDeleteAll(findChildren<LoadingView *>());
}

void QuestionView::loadQuestion()
{
    // Without a signed-in member the request still goes out, with user id 0 and a null vcode.
    const auto member = AppDelegate::instance().userInfo();
    showLoadingView();
    const QVariantMap fields{{u"func"_s, u"day_answer"_s},
                             {u"user_id"_s, QString::number(member ? member->userId() : 0)},
                             {u"vcode"_s, member ? member->vcode() : QString()}};
    APIClient::sharedClient()->requestPath(
        QString(), fields,
        [this](const ReplyValue &reply) {
            // The worker gets its own copy of the reply and touches no member of this view. Only
            // the second function, which receives the finished DayAnswer, changes widgets.
            BackgroundWork::run(
                this, kRowsLabel, [reply] { return dayAnswerFromReply(reply); },
                [this](DayAnswer answer) {
                    hideLoadingView();
                    showDayAnswer(std::move(answer));
                });
        },
        [this](const APIError &error) {
            // A failed load only removes the loading view; the card stays without a question and
            // can still be closed by the backdrop.
            qWarning().noquote() << "error:" << error.description;
            hideLoadingView();
        },
        this);
}

QuestionView::DayAnswer QuestionView::dayAnswerFromReply(const ReplyValue &reply)
{
    BackgroundWork::probeHere(kRowsBuiltLabel);
    DayAnswer answer;
    const ReplyValue info = objectForKeyNotNull(reply, "info"_L1);
    // Shown cut, as the rows measure them.
    answer.question = OutsideText::shortenedBody(textForKey(info, "question"_L1));
    // The id is kept as a variant and goes back unchanged with the answer in rowSelected().
    answer.number = objectForKeyNotNull(info, "id"_L1).toVariant();
    // Only seven options can be answered (A to G): the rest of a list, however long, is
    // neither read nor shown.
    for (const ReplyValue &option : objectForKeyNotNull(info, "options"_L1)) {
        if (answer.options.size() == kMaxOptions)
            break;
        answer.options.append(OutsideText::shortenedBody(textValueOf(option)));
    }
    return answer;
}

void QuestionView::showDayAnswer(DayAnswer answer)
{
    m_question = std::move(answer.question);
    m_number = std::move(answer.number);
    m_options = std::move(answer.options);
    showQuestion();
}

// Row 0 starts with "A." and row 2 with "C.". rowSelected() derives the letter it sends in the
// same way, so the letter shown is the letter sent; change both together.
QString QuestionView::rowText(int row) const
{
    return QString(QChar(u'A' + row)) + u'.' + m_options.value(row);
}

// Runs once for the question and again for the verdict, and works out every position from the top
// each time. With a title 32 high the table starts at 72; two rows of 35 end it at 142. The card
// is then 162 high, or 227 once a choice is made, with the message at 152 and the button at 175.
void QuestionView::showQuestion()
{
    m_questionTitle->setText(m_question);
    const int titleHeight = int(Util::getHeightWithText(m_question, 13, kTitleWidth));
    m_questionTitle->setGeometry(16, 20, kTitleWidth, titleHeight);
    int tableHeight = 0;
    // Each row is rounded up before it is added, exactly as heightForRow() does. Rounding only the
    // sum could leave the table shorter than its rows.
    for (int row = 0; row < m_options.size(); ++row)
        tableHeight += int(std::ceil(QuestionDailyTableViewCell::getHeight(rowText(row))));
    m_tableView->setGeometry(16, 20 + titleHeight + 20, kTitleWidth, tableHeight);
    // QRect::bottom() is the last row of pixels inside the rectangle, so 1 is added to get the
    // edge below it.
    const int tableBottom = m_tableView->geometry().bottom() + 1;
    int cardHeight = tableBottom + 20;
    if (m_answerIndex >= 0) {
        m_toastLabel->show();
        m_confirmButton->show();
        m_toastLabel->setGeometry(0, tableBottom + 10, kCardWidth, 20);
        m_confirmButton->setGeometry((kCardWidth - 120) / 2, tableBottom + 33, 120, 36);
        cardHeight = tableBottom + 85;
        m_toastLabel->setText(m_answerUser == m_answerServer ? u"答对啦!~加5分"_s
                                                             : u"答错啦!~正确答案:"_s + OutsideText::shortened(m_answerServer));
    }
    // The card first: the table builds the rows its card lets show.
    m_showIView->resize(kCardWidth, cardHeight);
    m_tableView->setDataSource(this);
    m_tableView->reloadData();
}

int QuestionView::numberOfRows(const TableView *, int) const
{
    return int(m_options.size());
}

// Must stay equal to the height that showQuestion() adds up for the same row, or the table no
// longer fits its content.
int QuestionView::heightForRow(const TableView *, const IndexPath &path) const
{
    return int(std::ceil(QuestionDailyTableViewCell::getHeight(rowText(path.row))));
}

TableViewCell *QuestionView::cellForRow(TableView *tableView, const IndexPath &path)
{
    auto *cell = static_cast<QuestionDailyTableViewCell *>(tableView->dequeueReusableCell(QuestionDailyTableViewCell::kIdentifier));
    if (!cell)
        cell = new QuestionDailyTableViewCell;
    // The state is worked out afresh for each row, so a reused cell does not carry the mark of the
    // row it showed before.
    int state = QuestionDailyTableViewCell::NoVerdict;
    // A null server answer means that no verdict has come, so the chosen row stays neutral until
    // then. If B was chosen and C is right, row 1 gets the cross; row C gets no mark, and the
    // message names it instead.
    if (path.row == m_answerIndex && !m_answerServer.isNull())
        state = m_answerUser == m_answerServer ? QuestionDailyTableViewCell::Right : QuestionDailyTableViewCell::Wrong;
    // The state has to be set before the title, because setTitle() is what draws it.
    cell->setQuestionstate(state);
    cell->setTitle(rowText(path.row));
    return cell;
}

void QuestionView::rowSelected(const IndexPath &path)
{
    m_tableView->deselectRow(path);
    // Only the first choice counts. The index is set below before the request goes out, so a
    // second tap during the wait is ignored.
    if (m_answerIndex != -1 || path.row < 0 || path.row >= m_options.size())
        return;
    const auto member = AppDelegate::instance().userInfo();
    m_answerIndex = path.row;
    m_answerUser = QString(QChar(u'A' + path.row));
    showLoadingView();
    const QVariantMap fields{{u"func"_s, u"answer"_s},
                             {u"user_id"_s, QString::number(member ? member->userId() : 0)},
                             {u"vcode"_s, member ? member->vcode() : QString()},
                             {u"id"_s, m_number},
                             {u"answer"_s, m_answerUser}};
    APIClient::sharedClient()->requestPath(
        QString(), fields, [this](const ReplyValue &reply) { answerReplied(reply); },
        [this](const APIError &error) {
            qWarning().noquote() << "error:" << error.description;
            hideLoadingView();
        },
        this);
}

void QuestionView::answerReplied(const ReplyValue &reply)
{
    hideLoadingView();
    const ReplyValue info = objectForKeyNotNull(reply, "info"_L1);
    // Without an info object there is no verdict: no row is marked and the day is not recorded.
    // With code 0 the server's message takes the question's place.
    if (info.isUndefined()) {
        if (intForKey(reply, "code"_L1) == 0) {
            m_question = OutsideText::shortenedBody(textForKey(reply, "msg"_L1));
            m_questionTitle->setText(m_question);
        }
        return;
    }
    m_answerServer = textForKey(info, "right"_L1);
    // Null stands for "no verdict yet" in cellForRow(), so a reply that lacks the letter must not
    // leave it null.
    if (m_answerServer.isNull())
        m_answerServer = u""_s;
    // The new total stays in memory; it touches no record once the member signed out or changed.
    const auto member = AppDelegate::instance().userInfo();
    // The reply may arrive after a sign-out or an account change, so the id must be non-zero and
    // equal to the one taken in start().
    const bool sameMember = member && member->userId() != 0 && member->userId() == m_memberId;
    // A total that is no balance the record holds leaves the member's points as they were.
    RefusedFigures refused("answer"_L1);
    // The upper limit is the largest int, which keeps the cast below from overflowing.
    const auto score = refused.integer("score"_L1, info.value("score"_L1), 0, std::numeric_limits<int>::max());
    if (sameMember && score)
        member->setScore(int(*score));
    if (sameMember) {
        Settings &settings = Settings::standard();
        // The day is recorded even when the score was refused, since the answer itself was
        // accepted.
        settings.setString(u"dailyDateOncePerDay"_s, Util::getCurrentDate());
        settings.sync();
    }
    // Builds the rows again, now that both letters are known and the mark can be chosen.
    showQuestion();
}

#include "moc_questionview.cpp"
