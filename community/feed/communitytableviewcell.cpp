/*
 * Turns a post into a row of the feed and sizes that row. updateUIWithModel() stores the post and
 * its index path and fills the card; the card's signals then become delegate calls that carry
 * whatever post or path the row holds at the moment of the click. Heights run from contentHeight()
 * through getCellHeightWithModel() to rowHeight(), which keeps the result in the post, or to
 * estimatedRowHeight(), which stores nothing. The second row type is a fixed banner without a
 * delegate or data.
 */
#include "communitytableviewcell.h"

#include "communityui.h"
#include "postcardview.h"

#include "shell/util/util.h"

#include <QLabel>
#include <QResizeEvent>

#include <cmath>

namespace {

// The card of a feed row: name and group lines on a large screen.
constexpr PostCardView::LabelTops kRowTops{18, 37};

} // namespace

CommunityTableViewCell::CommunityTableViewCell(QWidget *parent)
    : TableViewCell(kIdentifier, parent)
    , m_card(new PostCardView(kRowTops, this))
{
    setObjectName(kIdentifier);
    connect(m_card, &PostCardView::goodClicked, this, [this] {
        // The like state is read at the click, not when the row was filled, so a post liked since
        // then correctly sends "1".
        if (m_feed && m_delegate)
            m_delegate->finishGoodBtnClicked(m_feed, m_feed->isLiked() ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(m_card, &PostCardView::avatarClicked, this, [this] {
        if (m_feed && m_delegate)
            m_delegate->finishPhotoClickedWithModel(m_feed);
    });
    connect(m_card, &PostCardView::commentClicked, this, [this] {
        // This report carries the path instead of the post, so it needs no check of m_feed.
        if (m_delegate)
            m_delegate->finishCommentBtnClickedWithIndexPath(m_indexPath);
    });
    connect(m_card, &PostCardView::deleteClicked, this, [this] {
        if (m_feed && m_delegate)
            m_delegate->finishDeleteBtnWithModel(m_feed);
    });
    connect(m_card, &PostCardView::photoClicked, this, [this] {
        if (m_feed && m_delegate)
            m_delegate->finishShowPhotoDetail(CommunityUi::largePhotoPath(m_feed->photoUrl));
    });
}

CommunityTableViewCell::~CommunityTableViewCell() = default;

void CommunityTableViewCell::updateUIWithModel(const FeedRef &feed, const IndexPath &path)
{
    // Both are stored before the null check, so an empty post also silences the handlers that test
    // m_feed, while the card keeps its former contents.
    m_indexPath = path;
    m_feed = feed;
    if (!feed)
        return;
    // A reused row may still show the "+1" of the post it held before.
    m_card->plusOneImageView()->hide();
    m_card->fill(*feed, rowHeight(*feed));
}

void CommunityTableViewCell::resizeEvent(QResizeEvent *event)
{
    TableViewCell::resizeEvent(event);
    m_card->setGeometry(rect());
}

qreal CommunityTableViewCell::getHeightWithText(const QString &text, int fontSize, qreal width)
{
    return Util::getHeightWithText(text, fontSize, width);
}

qreal CommunityTableViewCell::contentHeight(const ZRTFeed &feed, Util::TextHeight textHeight)
{
    const bool large = CommunityUi::isLargeScreen();
    // The width comes from the main screen, not from a row, so a height can be computed before any
    // cell exists; a 375 wide screen leaves 331 for the text.
    return textHeight(feed.content, large ? 15 : 13, CommunityUi::mainScreenSize().width() - 44);
}

qreal CommunityTableViewCell::getCellHeightWithModel(const ZRTFeed &feed, Util::TextHeight textHeight)
{
    const qreal t = contentHeight(feed, textHeight);
    if (CommunityUi::isLargeScreen()) {
        // A photo without text gets a fixed height on a large screen, where the sum below would
        // give 0 + 115 + 138 = 253. With a text 36 high and a photo the row is 289 there, and 36 +
        // 97 + 121 = 254 on a small screen.
        if (feed.content.isEmpty() && feed.hasPhoto())
            return 250;
        return t + 115 + (feed.hasPhoto() ? 138 : 0);
    }
    return t + 97 + (feed.hasPhoto() ? 121 : 0);
}

int CommunityTableViewCell::rowHeight(ZRTFeed &feed)
{
    // Only the screen size decides whether the post is measured again; a changed text alone does
    // not.
    return CommunityUi::keptHeight(feed, [](const ZRTFeed &post) { return getCellHeightWithModel(post); });
}

int CommunityTableViewCell::estimatedRowHeight(const ZRTFeed &feed)
{
    // The same formula with a cheaper text measure, so a guess can differ from the real height
    // only in the text's share.
    return CommunityUi::estimatedHeight(feed, [](const ZRTFeed &post) {
        return getCellHeightWithModel(post, &Util::estimatedHeightWithText);
    });
}

CommunityQuestionTableViewCell::CommunityQuestionTableViewCell(QWidget *parent)
    : TableViewCell(kIdentifier, parent)
    , m_bgView(new QWidget(this))
{
    setObjectName(kIdentifier);
    m_bgView->setObjectName(QStringLiteral("bgView"));
    m_bgView->setAttribute(Qt::WA_StyledBackground);
    // The selector names the view itself, so the border and background are not inherited by the
    // title label inside it.
    m_bgView->setStyleSheet(QStringLiteral("#bgView { background: #fff8e6; border: 0.5px solid #dddddd; border-radius: 5px; }"));
    QLabel *title = CommunityUi::plainLabel(m_bgView, "questionTitle", 15, "e58a00");
    title->setText(QStringLiteral("每日一题：答对赢积分"));
    title->setGeometry(14, 0, 300, 50);
}

CommunityQuestionTableViewCell::~CommunityQuestionTableViewCell() = default;

void CommunityQuestionTableViewCell::resizeEvent(QResizeEvent *event)
{
    TableViewCell::resizeEvent(event);
    // At the row height of 56 this leaves 50, the height of the title label.
    m_bgView->setGeometry(8, 3, width() - 16, height() - 6);
}

#include "moc_communitytableviewcell.cpp"
