/*
 * Draws one post as a card: avatar, name, group, text, photo and a bottom strip with the time, the
 * counts and the buttons. The owner calls fill with a post and its row height; fill loads the
 * images, sets the texts and ends with layoutFor, which places everything by fixed offsets from
 * the screen width and that height. Taps change nothing in the post: they go out as signals, and
 * the card shows a new state when it is filled again.
 */
#include "postcardview.h"

#include "communitytableviewcell.h"
#include "communityui.h"

#include "platform/ui/imageloader.h"
#include "platform/ui/images.h"
#include "shell/foundation/dateextensions.h"
#include "platform/ui/shownlabel.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace {

QPixmap scaledPlaceholder(const char *name, int side)
{
    return Images::named(QLatin1StringView(name), QSize(side, side));
}

QPushButton *flatButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1StringView(name));
    button->setFont(CommunityUi::systemFont(12));
    CommunityUi::setLikeLook(button);
    return button;
}

} // namespace

// m_timeContentView is the parent of the strip's labels and buttons, so it has to be initialised
// before them. C++ initialises members in the order the class declares them, whatever the order
// written here.
PostCardView::PostCardView(LabelTops tops, QWidget *parent)
    : QWidget(parent)
    , m_tops(tops)
    , m_bgView(new QWidget(this))
    , m_photoImageView(new ShownLabel(this))
    , m_photoBtn(new QPushButton(this))
    , m_nameLabel(CommunityUi::plainLabel(this, "nameLabel", 14, "333333"))
    , m_departmentLabel(CommunityUi::plainLabel(this, "departmentLabel", 11, "999999"))
    , m_contentLabel(CommunityUi::plainLabel(this, "contentLabel", 13, "333333"))
    , m_contentImageView(new ShownLabel(this))
    , m_timeContentView(new QWidget(this))
    , m_timeLabel(CommunityUi::plainLabel(m_timeContentView, "timeLabel", 11, "aaaaaa"))
    , m_goodBtn(flatButton(m_timeContentView, "goodBtn", QStringLiteral("赞")))
    , m_goodLabel(CommunityUi::plainLabel(m_timeContentView, "goodLabel", 12, "7a7e83"))
    , m_commentBtn(flatButton(m_timeContentView, "commentBtn", QStringLiteral("评论")))
    , m_commentLabel(CommunityUi::plainLabel(m_timeContentView, "commentLabel", 12, "7a7e83"))
    , m_deleteBtn(flatButton(m_timeContentView, "deleteBtn", QStringLiteral("删除")))
    , m_plusOne(CommunityUi::plainLabel(this, "plusOneImageView", 13, "e9595f"))
{
    m_bgView->setObjectName(QStringLiteral("bgView"));
    m_bgView->setAttribute(Qt::WA_StyledBackground);
    // The rule selects by object name, so it stops applying if the name set above is changed.
    m_bgView->setStyleSheet(QStringLiteral("#bgView { background: white; border: 0.5px solid #dddddd; border-radius: 5px; }"));
    // The labels and photos are siblings of the background, not its children, so it must lie
    // beneath them or it would cover them.
    m_bgView->lower();
    m_photoImageView->setObjectName(QStringLiteral("photoImageView"));
    m_photoImageView->setScaledContents(true);
    // An invisible button lies over the avatar to take its taps; layoutFor gives both the same
    // geometry.
    m_photoBtn->setObjectName(QStringLiteral("photoBtn"));
    m_photoBtn->setFlat(true);
    m_photoBtn->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    // A name and a group keep to their line inside the card.
    m_nameLabel->setElideMode(Qt::ElideRight);
    m_departmentLabel->setElideMode(Qt::ElideRight);
    m_contentLabel->setWordWrap(true);
    m_contentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_contentImageView->setObjectName(QStringLiteral("contentImageView"));
    m_contentImageView->setScaledContents(true);
    // The photo is a label without a click signal of its own, so eventFilter watches it for taps.
    m_contentImageView->installEventFilter(this);
    m_timeContentView->setObjectName(QStringLiteral("timeContentView"));
    m_goodBtn->setCheckable(true);
    m_plusOne->setText(QStringLiteral("+1"));
    // Stays hidden until the list shows it after a successful like.
    m_plusOne->hide();

    connect(m_photoBtn, &QPushButton::clicked, this, &PostCardView::avatarClicked);
    // A checkable button has already flipped itself when clicked is emitted, so it is flipped back
    // here. setChecked does not emit clicked, so this does not call itself again.
    connect(m_goodBtn, &QPushButton::clicked, this, [this] {
        // The button shows the post's state; only the reply changes it.
        m_goodBtn->setChecked(!m_goodBtn->isChecked());
        Q_EMIT goodClicked();
    });
    connect(m_commentBtn, &QPushButton::clicked, this, &PostCardView::commentClicked);
    connect(m_deleteBtn, &QPushButton::clicked, this, &PostCardView::deleteClicked);
}

PostCardView::~PostCardView() = default;

bool PostCardView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_contentImageView && event->type() == QEvent::MouseButtonRelease) {
        Q_EMIT photoClicked();
        // Returning true ends the event here, so the label does not handle the release as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Cards are filled again for other posts, so every part that depends on the post is set on each
// call, including what has to be hidden. The row height must belong to this post, because the
// strip is placed from the bottom.
void PostCardView::fill(const ZRTFeed &feed, qreal rowHeight)
{
    // The avatar and photo sides chosen here must match those in layoutFor, or the images are made
    // for a different size than the labels have.
    const int avatarSide = CommunityUi::isLargeScreen() ? 44 : 38;
    ImageLoader &loader = ImageLoader::shared();
    loader.setImage(m_photoImageView, ImageLoader::imageAddress(feed.userIcon), QSize(avatarSide, avatarSide),
                    CommunityUi::avatarPlaceholder(avatarSide),
                    CommunityUi::circle(avatarSide));
    const int photoSide = CommunityUi::isLargeScreen() ? 128 : 110;
    // The photo fills its square, cut to its middle rather than stretched.
    loader.setImage(m_contentImageView, ImageLoader::imageAddress(feed.photoUrl), QSize(photoSide, photoSide),
                    scaledPlaceholder(CommunityUi::kPhotoPlaceholder, photoSide), [photoSide](const QImage &image) {
                        // Expanding makes the shorter side fit and lets the longer one run over.
                        // For a side of 128, an 800 by 600 photo becomes 341 by 256, and the copy
                        // starts at x = (341 - 256) / 2 = 42 and y = 0. The label then scales the
                        // 256 square to its own size.
                        const QImage filled = image.scaled(photoSide * 2, photoSide * 2, Qt::KeepAspectRatioByExpanding,
                                                           Qt::SmoothTransformation);
                        return QPixmap::fromImage(filled.copy((filled.width() - photoSide * 2) / 2,
                                                              (filled.height() - photoSide * 2) / 2, photoSide * 2,
                                                              photoSide * 2));
                    });
    m_nameLabel->setText(feed.userName);
    m_departmentLabel->setText(feed.groupName);
    m_goodBtn->setChecked(feed.isLiked());
    // Delete is offered on the member's own posts only. The test against 0 keeps a post without an
    // author id from matching when memberId is 0 as well.
    m_deleteBtn->setVisible(feed.userId != 0 && feed.userId == CommunityUi::memberId());
    m_contentLabel->setText(feed.content);
    m_timeLabel->setText(relativeTimeLabel(feed.timeSeconds()));
    setCounts(feed.goodAtCount, feed.commentCount);
    layoutFor(feed, rowHeight);
}

void PostCardView::setCounts(int likes, int comments)
{
    // A count of 0 is hidden, leaving just the button beside it.
    m_goodLabel->setVisible(likes != 0);
    m_goodLabel->setText(QString::number(likes));
    m_commentLabel->setVisible(comments != 0);
    m_commentLabel->setText(QString::number(comments));
}

void PostCardView::layoutFor(const ZRTFeed &feed, qreal rowHeight)
{
    const int w = CommunityUi::mainScreenSize().width();
    const bool large = CommunityUi::isLargeScreen();
    const int avatar = large ? 44 : 38;
    const int avatarLeft = large ? 14 : 12;
    m_photoImageView->setGeometry(avatarLeft, avatarLeft, avatar, avatar);
    m_photoBtn->setGeometry(m_photoImageView->geometry());
    // On the smaller layout this is 12 + 38 + 8 = 58, so a 375-wide screen leaves 375 - 58 - 20 =
    // 297 for the name and group.
    const int textLeft = avatarLeft + avatar + 8;
    // The tops given to the constructor count only on a large screen; the smaller layout uses
    // fixed ones.
    m_nameLabel->setGeometry(textLeft, large ? m_tops.name : 14, w - textLeft - 20, large ? 18 : 17);
    m_departmentLabel->setGeometry(textLeft, large ? m_tops.group : 32, w - textLeft - 20, 15);
    if (m_fontsForLarge != int(large)) {
        // Fonts change only with the screen class: setting them costs a relayout per row.
        m_fontsForLarge = int(large);
        m_nameLabel->setFont(CommunityUi::systemFont(large ? 15 : 14));
        m_departmentLabel->setFont(CommunityUi::systemFont(large ? 12 : 11));
        m_contentLabel->setFont(CommunityUi::systemFont(large ? 15 : 13));
        m_goodLabel->setFont(CommunityUi::systemFont(large ? 13 : 12));
        m_commentLabel->setFont(CommunityUi::systemFont(large ? 13 : 12));
    }

    const qreal textHeight = CommunityTableViewCell::contentHeight(feed);
    const int textTop = large ? 70 : 58;
    // Rounded up so that a fraction of a pixel does not cut the last line of text.
    m_contentLabel->setGeometry(22, textTop, w - 44, int(std::ceil(textHeight)));
    m_contentLabel->setVisible(textHeight > 0);
    const qreal textBottom = textTop + textHeight;
    const int photoSide = large ? 128 : 110;
    m_contentImageView->setVisible(feed.hasPhoto());
    // The photo sits 9 below the text, or 3 below the text's top when there is none: on a large
    // screen without text, at 70 + 0 + 3 = 73.
    m_contentImageView->setGeometry(22, int(textBottom + (feed.content.isEmpty() ? 3 : 9)), photoSide, photoSide);

    // The text and photo hang from the top while the strip is measured from here, so a row height
    // too small for the post would make them overlap. For a height of 200 the background ends at
    // 197 and the strip runs from 163 to 187.
    const int bgBottom = int(rowHeight) - 3;
    m_bgView->setGeometry(8, 3, w - 16, int(rowHeight) - 6);
    // The strip is filled from its right edge. With a 375-wide screen it is 331 wide: delete spans
    // 159 to 199, like 203 to 231, its count 231 to 265, comment 267 to 303 and its count 303 to
    // 331, while the time keeps the first 90.
    const int tw = w - 44;
    m_timeContentView->setGeometry(22, bgBottom - 10 - 24, tw, 24);
    m_timeLabel->setGeometry(0, 0, 90, 24);
    m_commentLabel->setGeometry(tw - 28, 0, 28, 24);
    m_commentBtn->setGeometry(tw - 64, 0, 36, 24);
    m_goodLabel->setGeometry(tw - 100, 0, 34, 24);
    m_goodBtn->setGeometry(tw - 128, 0, 28, 24);
    m_deleteBtn->setGeometry(tw - 172, 0, 40, 24);
    // The "+1" is a child of the card, not of the strip, so the strip's left edge of 22 is added.
    // It is centred over the like button, 24 wide against 28, and ends at the strip's top edge.
    m_plusOne->setGeometry(22 + tw - 126, m_timeContentView->y() - 18, 24, 18);
}

#include "moc_postcardview.cpp"
