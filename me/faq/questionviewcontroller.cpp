/*
 * Fetches the FAQ document, parses it in the background and shows its sections as a table above a
 * bar with two buttons. viewDidLoad() puts up the loading view and starts the request; while the
 * screen lives, success and failure both end in showQuestions(), which swaps the data, reloads the
 * table and emits questionsLoaded(). The table's questions about sections and rows are answered
 * from m_questionDataArray. Row 0 of a section is its title, so question n stands at row n and at
 * index n - 1 of the content.
 */
#include "questionviewcontroller.h"

#include "me/feedback/feedbackviewcontroller.h"
#include "me/help/helpsettings.h"
#include "me/points/pointsui.h"
#include "platform/backgroundwork.h"
#include "platform/config.h"
#include "platform/kits/analyticskit.h"
#include "platform/ui/navigationcontroller.h"
#include "questioncells.h"
#include "questiondetailviewcontroller.h"
#include "shell/account/accountwidgets.h"
#include "shell/client/apiclient.h"
#include "shell/services/fqsystemservice.h"

#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// Holds a button 40 high with 10 above and 10 below, as layoutViews() places them.
constexpr int kButtonBarHeight = 60;
constexpr int kButtonWidth = 160;
// A FAQ file is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

// The number comes from the row and not from the file: 3 and "Why?" give "3.Why?". The question is
// joined on after formatting, so a percent sign in it stays as it is.
QString questionTitle(int number, const FaqQuestion &question)
{
    return QString::asprintf("%d.", number) + question.subTitle;
}

QPushButton *barButton(QWidget *parent, const char *name, const QString &title)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(QLatin1String(name));
    button->setStyleSheet(u"QPushButton { background: white; color: #20c1d7; font-size: 15px; border: 1px solid #20c1d7;"
                          " border-radius: 4px; } QPushButton:pressed { background: #e5f7fa; }"_s);
    return button;
}

} // namespace

QuestionViewController::QuestionViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(u"QuestionViewController"_s);
    setHidesBottomBarWhenPushed(true);
}

QuestionViewController::~QuestionViewController()
{
    // Aborting finishes the reply at once: the screen, half gone, must not hear it.
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        // The finished handler that would have scheduled this was disconnected above. A reply
        // already deleted reads as null through the QPointer and skips the block.
        m_reply->deleteLater();
    }
}

void QuestionViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QuestionViewController { background: #f2f2f2; }"_s);
    QPushButton *back = AccountWidgets::header(this, u"常见问题"_s);
    m_tableView = new TableView(this);
    m_tableView->setObjectName(u"tableView"_s);
    m_feedContentBtn = barButton(this, "feedContentBtn", u"意见反馈"_s);
    m_telophoneBtn = barButton(this, "telophoneBtn", u"客服电话"_s);
    layoutViews();
    connect(back, &QPushButton::clicked, this, &FQBaseViewController::backAction);
    connect(m_feedContentBtn, &QPushButton::clicked, this, &QuestionViewController::feedBackBtnClicked);
    connect(m_telophoneBtn, &QPushButton::clicked, this, &QuestionViewController::onLineTelephoneBtnClicked);

    showLoadingView();
    loadQuestions();
    // The array is empty until showQuestions() runs, so the table starts with no sections behind
    // the loading view.
    m_tableView->setDataSource(this);
    connect(m_tableView, &TableView::didSelectRow, this, &QuestionViewController::didSelectRow);
}

void QuestionViewController::resizeEvent(QResizeEvent *event)
{
    FQBaseViewController::resizeEvent(event);
    layoutViews();
}

void QuestionViewController::layoutViews()
{
    // A resize can come before viewDidLoad() has made the views. The table stands for the buttons
    // too, as all of them exist before the layout call there.
    if (!m_tableView)
        return;
    const int w = width();
    // At a height of 700 the bar starts at 640. On a very short screen the lower bound keeps the
    // table's height from going negative.
    const int barTop = std::max(kTitleBarBottom, height() - kButtonBarHeight);
    m_tableView->setGeometry(0, kTitleBarBottom, w, barTop - kTitleBarBottom);
    // Each button centred in its half of the screen.
    const int inset = (w / 2 - kButtonWidth) / 2;
    // At a width of 375 each half is 187, the inset is (187 - 160) / 2 = 13, and the buttons stand
    // at x 13 and x 200.
    m_feedContentBtn->setGeometry(inset, barTop + 10, kButtonWidth, 40);
    m_telophoneBtn->setGeometry(w / 2 + inset, barTop + 10, kButtonWidth, 40);
}

void QuestionViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    AnalyticsKit::instance().event(u"ID_GO_COME_QUESTIONS"_s);
    PointsUi::setMainTabBarHidden(true);
}

void QuestionViewController::viewWillDisappear(bool animated)
{
    FQBaseViewController::viewWillDisappear(animated);
    PointsUi::setMainTabBarHidden(false);
}

void QuestionViewController::loadQuestions()
{
    // A plain GET of a static file: none of the service client's fields or rules apply.
    WebRequest request(QUrl(Config::instance().webHost() + FaqFile::path()));
    // The limit is read here once, so setTransferTimeout() has no effect on a fetch already
    // started.
    request.setTransferTimeout(std::chrono::milliseconds(m_transferTimeoutMs));
    m_reply = APIClient::sharedClient()->networkManager()->get(request);
    // The size is checked as bytes arrive, so an oversized body is cut off early. The limit
    // itself, 4194304 bytes, still passes.
    connect(m_reply, &WebReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > kMaxFileBytes && m_reply)
            m_reply->abort();
    });
    // The body is moved into the parsing job on this thread before the job is handed over, so the
    // parser never touches the reply.
    connect(m_reply, &WebReply::finished, this, [this, reply = m_reply] {
        // Deletion is deferred because the reply is still emitting this signal and its status and
        // body are read below.
        reply->deleteLater();
        // Any status but 200 counts as a failure, even another success code such as 204. The
        // member gets an empty table and no message.
        if (reply->failed() || reply->httpStatus() != 200) {
            showQuestions({});
            return;
        }
        // A screen popped meanwhile takes nothing.
        BackgroundWork::run(
            this, kRowsLabel, [body = reply->takeBody()] { return FaqFile::parse(body); },
            [this](QList<FaqSection> sections) { showQuestions(std::move(sections)); });
    });
}

void QuestionViewController::showQuestions(QList<FaqSection> sections)
{
    // The data must be in place before reloadData(), as the table's counts and cells come from it.
    // The signal goes last, so that listeners find the loading view gone and the table reloaded.
    m_questionDataArray = std::move(sections);
    hideLoadingView();
    m_tableView->reloadData();
    Q_EMIT questionsLoaded();
}

int QuestionViewController::numberOfSections(const TableView *) const
{
    return int(m_questionDataArray.size());
}

int QuestionViewController::numberOfRows(const TableView *, int section) const
{
    // The extra row is the title: five questions make six rows. value() turns a section out of
    // range into an empty one instead of asserting.
    return int(m_questionDataArray.value(section).content.size()) + 1;
}

int QuestionViewController::heightForRow(const TableView *, const IndexPath &path) const
{
    return path.row == 0 ? QuestionHeaderTableViewCell::kHeight : QuestionTableViewCell::kHeight;
}

TableViewCell *QuestionViewController::cellForRow(TableView *tableView, const IndexPath &path)
{
    const FaqSection &section = m_questionDataArray.at(path.section);
    if (path.row == 0) {
        // The cast gives null both for no cell to reuse and for one of another class, and a new
        // cell is made in either case. The path must lie within the counts given above, since at()
        // does not accept anything outside them.
        auto *cell = qobject_cast<QuestionHeaderTableViewCell *>(
            tableView->dequeueReusableCell(u"QuestionHeaderTableViewCell"_s));
        if (!cell)
            cell = new QuestionHeaderTableViewCell;
        cell->updateTextLabel(section.title);
        return cell;
    }
    auto *cell = qobject_cast<QuestionTableViewCell *>(tableView->dequeueReusableCell(u"QuestionTableViewCell"_s));
    if (!cell)
        cell = new QuestionTableViewCell;
    // With five questions, row 5 takes index 4 and equals the size, so it is marked as the last
    // and gets the long line.
    cell->updateTextLabel(questionTitle(path.row, section.content.at(path.row - 1)), path.row == section.content.size());
    return cell;
}

void QuestionViewController::didSelectRow(const IndexPath &path)
{
    // Title rows open nothing, and without a navigation controller there is nowhere to push the
    // answer page.
    if (path.row < 1 || path.section >= m_questionDataArray.size() || !navigationController())
        return;
    const FaqQuestion &question = m_questionDataArray.at(path.section).content.at(path.row - 1);
    auto *detail = new QuestionDetailViewController;
    // The texts go in before the push, since the page reads them when its view loads.
    detail->setTitleStr(questionTitle(path.row, question));
    detail->setTextStr(question.desc);
    navigationController()->pushViewController(detail, true);
}

void QuestionViewController::feedBackBtnClicked()
{
    if (navigationController())
        navigationController()->pushViewController(new FeedBackViewController, true);
}

void QuestionViewController::onLineTelephoneBtnClicked()
{
    FQSystemService::sharedService().callTelephone(HelpSettings::hotline());
}

#include "moc_questionviewcontroller.cpp"
