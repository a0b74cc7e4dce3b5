/*
 * Fills and lays out the table row of one comment, and works out how tall that row has to be.
 * updateUIWithModel() keeps the shared record, sets the texts and calls updateFrameWithModel(),
 * which also runs on each resize. The static height functions need no cell, so a table can size
 * rows it has not built yet. They measure with the same font size and width as the layout, so the
 * two must be changed together. A tap on the avatar hands the kept record to the delegate.
 */
#include "commentcell.h"

#include "community/feed/communityui.h"

#include "platform/ui/imageloader.h"
#include "platform/ui/outsidetext.h"
#include "shell/foundation/dateextensions.h"
#include "shell/util/util.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

constexpr int kAvatar = 38;
constexpr int kTextLeft = 60;

int contentFontSize()
{
    return CommunityUi::isLargeScreen() ? 14 : 12;
}

qreal contentWidth()
{
    // 76 is the 60 before the text (kTextLeft) and a margin of 16 after it: a screen 375 wide
    // leaves 299.
    return CommunityUi::mainScreenSize().width() - 76;
}

} // namespace

CommentCell::CommentCell(QWidget *parent)
    : TableViewCell(kIdentifier, parent)
    , m_iconImageView(new ShownLabel(this))
    , m_photoBtn(new QPushButton(this))
    , m_nameLabel(CommunityUi::plainLabel(this, "nameLabel", 13, "333333"))
    , m_timeLabel(CommunityUi::plainLabel(this, "timeLabel", 11, "aaaaaa"))
    , m_contentLabel(CommunityUi::plainLabel(this, "contentLabel", 12, "333333"))
    , m_fromLabel(CommunityUi::plainLabel(this, "fromLabel", 11, "999999"))
    , m_lineImageView(new QWidget(this))
{
    setObjectName(kIdentifier);
    m_iconImageView->setObjectName(QStringLiteral("iconImageView"));
    m_iconImageView->setScaledContents(true);
    m_photoBtn->setObjectName(QStringLiteral("photoBtn"));
    m_photoBtn->setFlat(true);
    m_photoBtn->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    // A name and a group keep to their line, short of the time.
    m_nameLabel->setElideMode(Qt::ElideRight);
    m_fromLabel->setElideMode(Qt::ElideRight);
    m_contentLabel->setWordWrap(true);
    m_contentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lineImageView->setObjectName(QStringLiteral("lineImageView"));
    m_lineImageView->setAttribute(Qt::WA_StyledBackground);
    m_lineImageView->setStyleSheet(QStringLiteral("background: #eeeeee;"));
    // The record is read at the time of the click, so a reused cell reports the comment it shows
    // now.
    connect(m_photoBtn, &QPushButton::clicked, this, [this] {
        if (m_commentModel && m_delegate)
            m_delegate->finishPhotoClickedWithModel(m_commentModel);
    });
}

CommentCell::~CommentCell() = default;

QString CommentCell::displayText(const ZRTComment &comment)
{
    const QString content = OutsideText::shortenedBody(comment.content);
    // Both texts go into a single arg() call, so a "%2" typed in a name is shown as typed and not
    // filled in.
    return comment.isReply() ? QStringLiteral("回复%1:%2").arg(OutsideText::shortened(comment.atUserName), content) : content;
}

void CommentCell::updateUIWithModel(const CommentRef &comment)
{
    // Stored before the null test: with a null comment the old texts stay, but the avatar tap and
    // the layout do nothing.
    m_commentModel = comment;
    if (!comment)
        return;
    ImageLoader::shared().setImage(m_iconImageView, ImageLoader::imageAddress(comment->userIcon), QSize(kAvatar, kAvatar),
                                   CommunityUi::avatarPlaceholder(kAvatar), CommunityUi::circle(kAvatar));
    m_nameLabel->setText(comment->userName);
    m_fromLabel->setText(comment->groupName);
    m_contentLabel->setText(displayText(*comment));
    m_timeLabel->setText(relativeTimeLabel(comment->timeSeconds()));
    // A reused cell may keep its size while its text changes, so no resize event can be relied on
    // to place the labels.
    updateFrameWithModel();
}

void CommentCell::resizeEvent(QResizeEvent *event)
{
    TableViewCell::resizeEvent(event);
    updateFrameWithModel();
}

void CommentCell::updateFrameWithModel()
{
    if (!m_commentModel)
        return;
    const bool large = CommunityUi::isLargeScreen();
    // Widths come from the screen and not from the cell, because the row height was measured for
    // that width; another width would wrap the text differently.
    const int w = CommunityUi::mainScreenSize().width();
    m_iconImageView->setGeometry(12, 12, kAvatar, kAvatar);
    m_photoBtn->setGeometry(m_iconImageView->geometry());
    m_nameLabel->setFont(CommunityUi::systemFont(large ? 15 : 13));
    m_fromLabel->setFont(CommunityUi::systemFont(large ? 12 : 11));
    m_contentLabel->setFont(CommunityUi::systemFont(contentFontSize()));
    m_nameLabel->setGeometry(kTextLeft, large ? 16 : 12, w - kTextLeft - 90, 18);
    m_timeLabel->setGeometry(w - 90, 12, 78, 18);
    m_fromLabel->setGeometry(kTextLeft, large ? 36 : 30, w - kTextLeft - 16, 15);
    const qreal textHeight = getHeightWithText(m_commentModel->content, contentFontSize(), contentWidth());
    m_contentLabel->setGeometry(kTextLeft, 52, int(contentWidth()), int(std::ceil(textHeight)));
    m_lineImageView->setGeometry(kTextLeft, int(52 + textHeight + 7), w - kTextLeft, 1);
}

qreal CommentCell::getHeightWithText(const QString &text, int fontSize, qreal width)
{
    return Util::getHeightWithText(text, fontSize, width);
}

qreal CommentCell::getCellHeightWithModel(const ZRTComment &comment, Util::TextHeight textHeight)
{
    // 65 is the 52 above the text and 13 below it. A text 30 high ends at 82, the dividing line
    // lies at 89 and the row is 95 high.
    return 65 + textHeight(comment.content, contentFontSize(), contentWidth());
}

int CommentCell::rowHeight(ZRTComment &comment)
{
    // The lambda supplies the defaulted exact measurer, which a plain pointer to
    // getCellHeightWithModel() would not carry along.
    return CommunityUi::keptHeight(comment, [](const ZRTComment &c) { return getCellHeightWithModel(c); });
}

int CommentCell::estimatedRowHeight(const ZRTComment &comment)
{
    // The same sum as rowHeight() uses, so a guess can differ from the measured height only in the
    // text's part and the rounding.
    return CommunityUi::estimatedHeight(comment, [](const ZRTComment &c) {
        return getCellHeightWithModel(c, &Util::estimatedHeightWithText);
    });
}

#include "moc_commentcell.cpp"
