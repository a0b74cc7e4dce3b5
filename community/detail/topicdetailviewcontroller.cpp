/*
 * Shows one post with its comments below it, and lets the member like the post, comment on it or
 * answer a comment. The post and the comments come from separate requests: detailReplied() fills
 * m_headerFeed and the table's header, while loadComments() fills m_commentArray, which the
 * table's row callbacks read. Liking and sending wait for m_headerFeed and do nothing before the
 * post has arrived. The cursor in nextID() runs from "0" for the first page to "-1" when there are
 * no more. placeViews() lays out the table and the bottom bar, for a resize as well as for the
 * keyboard.
 */
#include "topicdetailviewcontroller.h"

#include "community/feed/communitytableviewcell.h"
#include "community/feed/communityui.h"
#include "community/feed/postcardview.h"
#include "community/personal/personalnoveltyviewcontroller.h"
#include "community/photo/photoshowviewcontroller.h"
#include "platform/clock.h"
#include "platform/kits/analyticskit.h"
#include "platform/ui/imageloader.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/client/responsestate.h"
#include "shell/models/userinfo.h"
#include "shell/ui/textfieldlook.h"
#include "platform/ui/outsidetext.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kBottomBarHeight = 51;
// The card of the detail's header: name and group lines on a large screen.
constexpr PostCardView::LabelTops kHeaderTops{16, 38};

// The fields every request here starts from; @p func names the request. Without a member the id is
// "0" and the code empty, but the callers stop earlier, on a member id of 0.
QVariantMap postFields(const QString &func)
{
    const auto member = AppDelegate::instance().userInfo();
    return {{u"func"_s, func},
            {u"user_id"_s, QString::number(member ? member->userId() : 0)},
            {u"vcode"_s, member ? member->vcode() : QString()}};
}

} // namespace

TopicDetailViewController::TopicDetailViewController(QWidget *parent)
    : CursorRefreshTableViewController(parent)
{
    setObjectName(u"TopicDetailViewController"_s);
    setHidesBottomBarWhenPushed(true);
}

TopicDetailViewController::~TopicDetailViewController() = default;

void TopicDetailViewController::viewDidLoad()
{
    CursorRefreshTableViewController::viewDidLoad();
    buildViews();
    tableView()->setDataSource(this);
    connect(tableView(), &TableView::didSelectRow, this, &TopicDetailViewController::rowSelected);
    // Only a comment row takes a tap for itself; the post, the notice and the empty list act as the return key.
    connect(tableView(), &TableView::tappedOutsideRows, this, &TopicDetailViewController::hideCommentView);
    QInputMethod *input = QGuiApplication::inputMethod();
    // Both signals lead to one function that reads the keyboard's present state itself, so their
    // order does not matter.
    connect(input, &QInputMethod::keyboardRectangleChanged, this, &TopicDetailViewController::followKeyboard);
    connect(input, &QInputMethod::visibleChanged, this, &TopicDetailViewController::followKeyboard);
    // m_feed gives the button its first state, unchecked when there is none; buildHeader() sets it
    // again from the loaded post.
    m_bottomGoodAtBtn->setChecked(m_feed && m_feed->isLiked());
    // Must come before loadComments(), which reads the cursor: "0" makes the reply replace the
    // list instead of extending it.
    setNextID(u"0"_s);
    loadDetail();
    loadComments();
}

void TopicDetailViewController::buildViews()
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"TopicDetailViewController { background: #f2f2f2; }"_s);
    QWidget *titleBar = CommunityUi::titleBar(this, u"详情"_s);
    QPushButton *back = CommunityUi::barButton(titleBar, "backBtn", u"‹ 返回"_s);
    back->setGeometry(0, 0, 70, 44);
    connect(back, &QPushButton::clicked, this, &FQBaseViewController::backAction);

    m_headerView = new QWidget;
    m_headerView->setObjectName(u"headerView"_s);
    m_card = new PostCardView(kHeaderTops, m_headerView);
    // The card's own like button only displays here; likes are sent from the button in the bottom
    // bar.
    m_card->goodBtn()->setEnabled(false);
    // m_headerFeed is read when the avatar is clicked, since each reload puts a new record there
    // and before the first reply there is none.
    connect(m_card, &PostCardView::avatarClicked, this, [this] {
        if (m_headerFeed)
            openPersonalPage(m_headerFeed->userId);
    });
    connect(m_card, &PostCardView::photoClicked, this, &TopicDetailViewController::showPhotoDetail);

    m_bottomContentView = new QWidget(this);
    m_bottomContentView->setObjectName(u"bottomContentView"_s);
    m_bottomContentView->setAttribute(Qt::WA_StyledBackground);
    m_bottomContentView->setStyleSheet(u"#bottomContentView { background: white; border-top: 1px solid #dddddd; }"_s);
    m_bottomGoodAtBtn = new QPushButton(u"赞"_s, m_bottomContentView);
    m_bottomGoodAtBtn->setObjectName(u"bottomGoodAtBtn"_s);
    m_bottomGoodAtBtn->setCheckable(true);
    CommunityUi::setLikeLook(m_bottomGoodAtBtn, 15);
    // A checkable button has already flipped itself when clicked() arrives, so the flip is undone
    // first. setChecked() does not emit clicked(), so this cannot call itself.
    connect(m_bottomGoodAtBtn, &QPushButton::clicked, this, [this] {
        m_bottomGoodAtBtn->setChecked(!m_bottomGoodAtBtn->isChecked()); // only the reply changes it
        goodAtBtnClicked();
    });
    // A child of the screen and not of the bar: it floats 18 above the bar's top edge, where a
    // child of the bar would be clipped.
    m_bottomPlusOneImageView = CommunityUi::plainLabel(this, "bottomPlusOneImageView", 13, "e9595f");
    m_bottomPlusOneImageView->setText(u"+1"_s);
    m_bottomPlusOneImageView->hide();
    auto *showComment = new QPushButton(u"说点什么..."_s, m_bottomContentView);
    showComment->setObjectName(u"showCommentBtn"_s);
    showComment->setStyleSheet(u"QPushButton { border: 1px solid #dddddd; border-radius: 4px; color: #999999; text-align: left; padding-left: 8px; }"_s);
    connect(showComment, &QPushButton::clicked, this, &TopicDetailViewController::showCommentView);

    // Created after the bar's two buttons and given the bar's full size, so it covers them while
    // it is shown.
    m_commentView = new QWidget(m_bottomContentView);
    m_commentView->setObjectName(u"commentView"_s);
    m_commentView->setAttribute(Qt::WA_StyledBackground);
    m_commentView->setStyleSheet(u"#commentView { background: white; }"_s);
    m_commentTextField = new QLineEdit(m_commentView);
    m_commentTextField->setObjectName(u"commentTextField"_s);
    // The field the "说点什么..." button opens, framed as the button is, and with the inner
    // margin every field has: its prompt, typed text and caret clear of the border.
    m_commentTextField->setStyleSheet(
        u"QLineEdit { border: 1px solid #dddddd; border-radius: 4px; padding: 0 8px; background: white; }"_s);
    TextFieldLook::apply(m_commentTextField);
    m_sendBtn = new QPushButton(u"发送"_s, m_commentView);
    m_sendBtn->setObjectName(u"sendBtn"_s);
    m_commentView->hide();
    connect(m_commentTextField, &QLineEdit::textChanged, this, &TopicDetailViewController::textChanged);
    connect(m_commentTextField, &QLineEdit::returnPressed, this, &TopicDetailViewController::hideCommentView);
    // Disabled against a second send while one is under way. Each early return of
    // sendCommentBtnClicked() and both of its reply handlers must enable the button again, or it
    // stays dead.
    connect(m_sendBtn, &QPushButton::clicked, this, [this] {
        m_sendBtn->setEnabled(false);
        sendCommentBtnClicked();
    });
    placeViews();
}

void TopicDetailViewController::resizeEvent(QResizeEvent *event)
{
    CursorRefreshTableViewController::resizeEvent(event);
    placeViews();
}

void TopicDetailViewController::placeViews()
{
    // A resize can arrive before buildViews() has made the widgets.
    if (!m_bottomContentView || !tableView())
        return;
    const int w = width();
    tableView()->setGeometry(0, kTitleBarBottom, w,
                             std::max(0, height() - kTitleBarBottom - kBottomBarHeight));
    // Only the bar moves for the keyboard; the table keeps its height and is partly covered. With
    // a height of 667 the bar's top is at 616, and with a keyboard of 258 at 358.
    const int barTop = m_keyboardHeight > 0 ? int(height() - (kBottomBarHeight + m_keyboardHeight))
                                            : height() - kBottomBarHeight;
    m_bottomContentView->setGeometry(0, barTop, w, kBottomBarHeight);
    m_bottomGoodAtBtn->setGeometry(w - 70, 0, 60, kBottomBarHeight);
    m_bottomPlusOneImageView->setGeometry(w - 52, barTop - 18, 24, 18);
    m_bottomContentView->findChild<QPushButton *>(u"showCommentBtn"_s)->setGeometry(12, 9, w - 96, 33);
    m_commentView->setGeometry(0, 0, w, kBottomBarHeight);
    m_commentTextField->setGeometry(12, 9, w - 86, 33);
    m_sendBtn->setGeometry(w - 66, 9, 54, 33);
}

void TopicDetailViewController::viewWillAppear(bool animated)
{
    CursorRefreshTableViewController::viewWillAppear(animated);
    AnalyticsKit::instance().event(u"ID_GO_COME_MAIN_SNS_DETAIL"_s);
    CommunityUi::setMainTabBarHidden(true);
    m_bottomContentView->setVisible(CommunityUi::isReachable());
    // detailReplied() clears the flag when the post is gone, so coming back to this screen does
    // not open the field again.
    if (m_isComment)
        showCommentView();
}

void TopicDetailViewController::viewWillDisappear(bool animated)
{
    CursorRefreshTableViewController::viewWillDisappear(animated);
    CommunityUi::setMainTabBarHidden(false);
}

void TopicDetailViewController::mousePressEvent(QMouseEvent *event)
{
    // A tap beside the table (the bottom bar's free space) acts as the return key.
    CursorRefreshTableViewController::mousePressEvent(event);
    hideCommentView();
}

void TopicDetailViewController::headerRereshing()
{
    // loadComments() sends nothing while the cursor is "-1", so the cursor has to be restarted
    // first, or a list read to its end could not be refreshed.
    restartCursor();
    loadComments();
    loadDetail();
}

void TopicDetailViewController::footerRereshing()
{
    continueCursor();
    loadComments();
}

void TopicDetailViewController::endPullViews()
{
    // The first load, a refresh and a further page all finish here, so both kinds of progress
    // display are ended whichever was showing.
    hideLoadingView();
    doneLoadingData();
}

void TopicDetailViewController::loadDetail()
{
    if (CommunityUi::memberId() == 0)
        return;
    if (!isRefresh())
        showLoadingView();
    QVariantMap fields = postFields(u"feed_detail "_s);
    fields.insert(u"params"_s, u""_s);
    fields.insert(u"fid"_s, QString::number(m_fid));
    APIClient::sharedClient()->requestPath(
        QString(), fields, [this](const ReplyValue &reply) { detailReplied(reply); },
        [this](const APIError &) {
            hideLoadingView();
            showNetworkNotAvailable();
        },
        this);
}

void TopicDetailViewController::detailReplied(const ReplyValue &reply)
{
    hideLoadingView();
    // A refused reply leaves the header and its record as they were.
    if (!ResponseState::responseStateWithDic(reply).isSuccess())
        return;
    // The type of "list" carries the answer: an object is the post itself, an array means there is
    // none.
    const ReplyValue list = objectForKeyNotNull(objectForKeyNotNull(reply, "info"_L1), "list"_L1);
    if (list.isArray()) {
        // The post no longer exists.
        m_bottomContentView->hide();
        m_isComment = false;
        hideCommentView();
        return;
    }
    m_headerFeed = ZRTFeed::initWithDict(list);
    buildHeader();
}

void TopicDetailViewController::buildHeader()
{
    // Needs m_headerFeed to be set, which detailReplied() does just before. It is a reference, so
    // that the changed avatar path stays in the record.
    ZRTFeed &feed = *m_headerFeed;
    // The post's avatar path is made absolute in the record the header shows.
    feed.userIcon = ImageLoader::imageAddress(feed.userIcon);
    // The view gets the height rounded up and the card the exact one: 200.3 makes a view of 201,
    // so the last part of a pixel is not cut off.
    const qreal rowHeight = CommunityTableViewCell::getCellHeightWithModel(feed);
    m_headerView->resize(CommunityUi::mainScreenSize().width(), int(std::ceil(rowHeight)));
    m_card->setGeometry(m_headerView->rect());
    m_card->fill(feed, rowHeight);
    m_card->deleteBtn()->hide();
    // Texts that read as 0 or 1 set the button; another number leaves it as it is.
    if (integerValueOfText(feed.me) == 0)
        m_bottomGoodAtBtn->setChecked(false);
    else if (integerValueOfText(feed.me) == 1)
        m_bottomGoodAtBtn->setChecked(true);
    // Handed over only now that the header has its new height, as a reloaded post may be taller or
    // shorter than the one before.
    tableView()->setTableHeaderView(m_headerView);
    tableView()->reloadData();
}

void TopicDetailViewController::loadComments()
{
    // The end of the list was reached earlier. No request goes out, so no reply will end the pull
    // views and it has to happen here.
    if (nextID() == "-1"_L1) {
        setHasMore(false);
        endPullViews();
        return;
    }
    if (CommunityUi::memberId() == 0)
        return;
    if (!isRefresh())
        showLoadingView();
    setLoading(true);
    QVariantMap fields = postFields(u"feed_comment_list"_s);
    fields.insert(u"params"_s, u""_s);
    fields.insert(u"fid"_s, QString::number(m_fid));
    // The first function captures nothing and only turns the reply into a CommentPage; the second
    // alone changes this screen. The last one runs on failure and leaves the comments and the
    // cursor untouched.
    requestPage<CommentPage>(
        fields, kRowsLabel,
        [](const ReplyValue &reply) {
            CommentPage page;
            page.comments = ZRTComment::commentArrayWithDic(reply);
            page.next = textValueOf(objectForKeyNotNull(objectForKeyNotNull(reply, "info"_L1), "next"_L1));
            return page;
        },
        [this](CommentPage &page, const QString &sentCursor) {
            if (page.success) {
                // The cursor that was sent decides, not the present one: a page asked for with "0"
                // replaces the list, one asked for with "20" is added to its end.
                if (integerValueOfText(sentCursor) == 0)
                    m_commentArray.clear();
                m_commentArray.append(std::move(page.comments));
                setNextID(page.next.isNull() ? u""_s : page.next);
            }
            m_showRemind = m_commentArray.isEmpty();
            // After an unsuccessful page the cursor is unchanged, so the row for more stays and
            // the same page can be asked for again.
            setHasMore(nextID() != "-1"_L1);
            endPullViews();
        },
        [this] { endPullViews(); });
}

int TopicDetailViewController::numberOfRows(const TableView *, int) const
{
    // While more pages remain, one row follows the comments: 20 comments make 21 rows, and row 20
    // is moreCell(). The other row functions tell it by an index at or past the array's size.
    return int(m_commentArray.size()) + (hasMore() ? 1 : 0);
}

TableViewCell *TopicDetailViewController::cellForRow(TableView *table, const IndexPath &path)
{
    if (path.row >= m_commentArray.size())
        return moreCell();
    // The cast holds only as long as no other class of cell in this table uses CommentCell's
    // identifier.
    auto *cell = static_cast<CommentCell *>(table->dequeueReusableCell(CommentCell::kIdentifier));
    if (!cell)
        cell = new CommentCell;
    cell->setDelegate(this);
    cell->updateUIWithModel(m_commentArray.at(path.row));
    return cell;
}

int TopicDetailViewController::heightForRow(const TableView *, const IndexPath &path) const
{
    if (path.row >= m_commentArray.size())
        return 40;
    return CommentCell::rowHeight(*m_commentArray.at(path.row));
}

std::optional<int> TopicDetailViewController::estimatedHeightForRow(const TableView *, const IndexPath &path) const
{
    // A comment is measured as it comes near sight.
    if (path.row >= m_commentArray.size())
        return std::nullopt;
    return CommentCell::estimatedRowHeight(*m_commentArray.at(path.row));
}

QWidget *TopicDetailViewController::viewForFooter(TableView *, int)
{
    if (!m_showRemind)
        return nullptr;
    // Each call makes a new label without a parent, so the caller has to take it over.
    QLabel *remind = CommunityUi::plainLabel(nullptr, "remindView", 14, "999999");
    remind->setText(u"还没有评论，快来抢沙发吧"_s);
    remind->setAlignment(Qt::AlignCenter);
    return remind;
}

int TopicDetailViewController::heightForFooter(const TableView *, int) const
{
    // Must follow the same flag as viewForFooter(), or the notice would be squeezed into a height
    // of 1.
    return m_showRemind ? 80 : 1;
}

void TopicDetailViewController::rowSelected(const IndexPath &path)
{
    tableView()->deselectRow(path);
    if (path.row >= m_commentArray.size())
        return;
    // A shared reference of its own, so the record outlives a change of the array while the field
    // is opened below.
    const CommentRef comment = m_commentArray.at(path.row);
    // Members cannot answer their own comments.
    if (comment->userId == CommunityUi::memberId())
        return;
    // Kept for the send: the id goes out as "at_user", and commentReplied() puts both values into
    // the new row and then empties them. The name is kept whole; only the prompt shows it
    // shortened.
    m_atUserID = QString::number(comment->userId);
    m_atUserName = comment->userName;
    m_commentView->show();
    m_commentTextField->setFocus();
    m_commentTextField->setPlaceholderText(u"回复%1:"_s.arg(OutsideText::shortened(comment->userName)));
}

void TopicDetailViewController::showCommentView()
{
    AnalyticsKit::instance().event(u"ID_GO_CLICK_SNS_COMMENT"_s);
    if (!m_commentView)
        return;
    m_commentTextField->setPlaceholderText(u"请输入评论（不超过140字）"_s);
    // isHidden() asks for the view's own state. isVisible() would also be false while a parent is
    // not yet on screen, as can be the case when viewWillAppear() calls this.
    if (m_commentView->isHidden()) {
        m_commentView->show();
        m_commentTextField->setFocus();
    }
}

void TopicDetailViewController::hideCommentView()
{
    if (!m_commentView)
        return;
    // The typed text is left in the field, so a stray tap outside loses nothing.
    m_commentView->hide();
    m_commentTextField->clearFocus();
    // Brings the bar down at once, without waiting for the input method to report the change.
    keyboardWillHide();
}

void TopicDetailViewController::followKeyboard()
{
    const QInputMethod *input = QGuiApplication::inputMethod();
    // A keyboard that is visible but has no height covers nothing, so the bar stays at the bottom
    // for it.
    if (input->isVisible() && input->keyboardRectangle().height() > 0)
        keyboardWillShow(input->keyboardRectangle().height());
    else
        keyboardWillHide();
}

void TopicDetailViewController::keyboardWillShow(qreal keyboardHeight)
{
    m_keyboardHeight = keyboardHeight;
    placeViews();
}

void TopicDetailViewController::keyboardWillHide()
{
    m_keyboardHeight = 0;
    placeViews();
}

void TopicDetailViewController::textChanged(const QString &text)
{
    const QString cut = CommunityUi::cutToLength(text, kCommentLimit);
    // setText() emits textChanged() again, and the second pass finds nothing to cut and stops. It
    // is skipped for a text that fits, because it would move the caret to the end at every key.
    if (cut != text)
        m_commentTextField->setText(cut);
}

void TopicDetailViewController::goodAtBtnClicked()
{
    AnalyticsKit::instance().event(u"ID_GO_CLICK_SNS_ZAN"_s);
    if (!m_headerFeed || CommunityUi::memberId() == 0)
        return;
    // Whatever reads as zero is written as exactly "0", because the reply handler compares the
    // text and not the number.
    if (integerValueOfText(m_headerFeed->me) == 0)
        m_headerFeed->me = u"0"_s;
    // The state before the click is what is sent: "0" asks for a like, "1" takes it back. A copy
    // goes to the reply handler, so a reload in between cannot turn its meaning round. From "0",
    // success gives "1" and a count one higher; from "1", it gives "0" and one lower.
    const QString type = m_headerFeed->me;
    QVariantMap fields = postFields(u"feed_praise"_s);
    fields.insert(u"fid"_s, QString::number(m_fid));
    fields.insert(u"params"_s, u""_s);
    fields.insert(u"type"_s, type);
    APIClient::sharedClient()->requestPath(
        QString(), fields,
        [this, type](const ReplyValue &reply) {
            if (intForKey(reply, "code"_L1) != 1) {
                showToast(u"点赞失败！"_s);
                return;
            }
            const bool like = type == "0"_L1;
            const QString me = like ? u"1"_s : u"0"_s;
            const int delta = like ? 1 : -1;
            m_bottomGoodAtBtn->setChecked(like);
            // This is the record of the moment, which may be newer than the one that was clicked,
            // so the card below shows counts from the latest load.
            m_headerFeed->me = me;
            m_headerFeed->goodAtCount = ZRTFeed::countMovedBy(m_headerFeed->goodAtCount, delta);
            m_card->setCounts(m_headerFeed->goodAtCount, m_headerFeed->commentCount);
            if (like)
                CommunityUi::showPlusOne(m_bottomPlusOneImageView);
            // The opener's list may have been loaded again meanwhile: it is told the post's id,
            // never handed the record it opened this screen with.
            if (m_delegate)
                m_delegate->finishGoodAt(m_fid, like);
        },
        [this](const APIError &) { showNetworkNotAvailable(); }, this);
}

void TopicDetailViewController::sendCommentBtnClicked()
{
    m_commentTextField->clearFocus();
    const QString text = m_commentTextField->text();
    if (text.isEmpty()) {
        showToast(u"评论内容不能为空"_s);
        m_sendBtn->setEnabled(true);
        return;
    }
    // No post loaded yet: nothing names it, so nothing is sent.
    if (!m_headerFeed || CommunityUi::memberId() == 0) {
        m_sendBtn->setEnabled(true);
        return;
    }
    showLoadingView();
    QVariantMap fields = postFields(u"feed_comment"_s);
    fields.insert(u"fid"_s, QString::number(m_headerFeed->feedId));
    fields.insert(u"params"_s, u"0"_s);
    fields.insert(u"comment"_s, text);
    fields.insert(u"at_user"_s, m_atUserID.isNull() ? u""_s : m_atUserID);
    // The text is captured, so the row added on success shows what was sent even if the field has
    // been edited since.
    APIClient::sharedClient()->requestPath(
        QString(), fields, [this, text](const ReplyValue &reply) { commentReplied(reply, text); },
        [this](const APIError &) {
            m_sendBtn->setEnabled(true);
            hideLoadingView();
            showNetworkNotAvailable();
        },
        this);
}

void TopicDetailViewController::commentReplied(const ReplyValue &reply, const QString &text)
{
    hideLoadingView();
    if (intForKey(reply, "code"_L1) == 1) {
        // Cleared before the reload below, which would otherwise still show the notice that there
        // are no comments.
        m_showRemind = false;
        m_commentTextField->clear();
        showToast(u"评论成功！"_s);
        m_headerFeed->commentCount = ZRTFeed::countMovedBy(m_headerFeed->commentCount, 1);
        m_card->setCounts(m_headerFeed->goodAtCount, m_headerFeed->commentCount);
        if (m_delegate)
            m_delegate->finishComment(m_headerFeed->feedId);
        // The new row is built here from the sent text and the member's own data, so it appears
        // without loading the list again.
        auto comment = std::make_shared<ZRTComment>();
        // An id of "0" counts as answering nobody, just as an empty one does.
        if (!m_atUserID.isEmpty() && integerValueOfText(m_atUserID) != 0) {
            comment->atUserID = m_atUserID;
            comment->atUserName = m_atUserName;
        }
        if (const auto member = AppDelegate::instance().userInfo()) {
            comment->userName = member->name();
            comment->groupName = member->groupName();
            comment->userIcon = member->icon();
            comment->userId = member->userId();
        }
        // Seconds as text with six decimals, the form timeSeconds() is read from: 1500
        // milliseconds become "1.500000".
        comment->time = QString::asprintf("%f", double(Clock::current()->now().toMSecsSinceEpoch()) / 1000.0);
        comment->content = text;
        m_commentArray.prepend(comment);
        reloadData();
        // Emptied only after the new row has taken them, so the next comment answers nobody unless
        // a row is tapped first.
        m_atUserID = u""_s;
        m_atUserName = u""_s;
    } else {
        showToast(u"评论失败！"_s);
    }
    // Closes the field after a failure too, but only success has cleared the text, so it can be
    // sent again.
    hideCommentView();
    m_sendBtn->setEnabled(true);
}

void TopicDetailViewController::openPersonalPage(int userId)
{
    auto *page = new PersonalNoveltyViewController;
    // Set before the push, so the page knows its member by the time it is shown.
    page->setUserID(userId);
    CommunityUi::push(this, page);
}

void TopicDetailViewController::finishPhotoClickedWithModel(const CommentRef &comment)
{
    // Needs a comment that is not null; CommentCell reports a tap only when it holds one.
    openPersonalPage(comment->userId);
}

void TopicDetailViewController::showPhotoDetail()
{
    // The card can be tapped before the first reply, when there is no photo to name.
    if (!m_headerFeed)
        return;
    auto *viewer = new PhotoShowViewController;
    viewer->setPhotoUrl(CommunityUi::largePhotoPath(m_headerFeed->photoUrl));
    CommunityUi::push(this, viewer);
}

#include "moc_topicdetailviewcontroller.cpp"
