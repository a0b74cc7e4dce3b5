/*
 * Draws the rows of the message lists: system messages, comments and likes. Each
 * updateUIWithModel() keeps the record, fills labels and pictures, then places everything by hand;
 * a resize runs the placing step again. Comment and like rows share fill() and layoutHeader() and
 * add their own updateFrame(). The static height functions must agree with the placing code, since
 * both measure the same text at the same width. Taps reach a delegate together with the record the
 * row holds at that moment.
 */
#include "messagecells.h"

#include "platform/ui/imageloader.h"
#include "platform/ui/images.h"
#include "platform/ui/outsidetext.h"
#include "shell/foundation/dateextensions.h"
#include "shell/util/util.h"
#include "platform/ui/shownlabel.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPictureSide = 30;
// The unread mark's side; its style sheet has a corner radius of half this, which makes the square
// a dot, so the two change together.
constexpr int kMarkSide = 8;
// Top of the message text in a system row; comment and like rows use kTextTop instead.
constexpr int kMessageTop = 40;
constexpr int kDetailHeight = 35;
constexpr int kTextTop = 32;
constexpr int kPostSide = 70;
constexpr QSize kPicture(kPictureSide, kPictureSide);
// The widest a sender's name may be before it is cut; the group label gets what is left of the
// row's limit.
constexpr int kNameLimit = 80;

QFont fontOfSize(int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

ShownLabel *label(QWidget *parent, const char *name, int fontSize, const char *colour)
{
    auto *l = new ShownLabel(parent);
    l->setObjectName(QLatin1String(name));
    // Names and messages come from the server, so they are shown literally and never read as rich
    // text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(fontOfSize(fontSize));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
    return l;
}

QWidget *line(QWidget *parent, const char *name, const char *colour)
{
    auto *l = new QWidget(parent);
    l->setObjectName(QLatin1String(name));
    l->setAttribute(Qt::WA_StyledBackground);
    l->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(colour)));
    return l;
}

QLabel *unreadMark(QWidget *parent)
{
    auto *mark = new ShownLabel(parent);
    mark->setObjectName(QStringLiteral("unReadImageView"));
    mark->setStyleSheet(QStringLiteral("background: #f35a5a; border-radius: 4px;"));
    mark->resize(kMarkSide, kMarkSide);
    return mark;
}

// The sender picture: a circle with a light rim.
QPixmap roundPicture(const QImage &image)
{
    QPixmap out = Images::circular(image, kPictureSide * 2); // sharp on a 2x screen
    out.setDevicePixelRatio(2);
    return out;
}

// Goes through roundPicture() as well, so that the placeholder and the loaded picture have the
// same shape and size.
QPixmap roundPlaceholder(const QString &name)
{
    return roundPicture(Images::named(name, QSize(kPictureSide * 2, kPictureSide * 2)).toImage());
}

QLabel *pictureView(QWidget *parent, const char *name)
{
    auto *view = new ShownLabel(parent);
    view->setObjectName(QLatin1String(name));
    // The pixmap is stretched to the view, so the geometry set during layout decides the size on
    // screen.
    view->setScaledContents(true);
    return view;
}

// Rounds up, because a label even a fraction narrower than its text would have the text cut with
// an ellipsis.
int textWidth(const QLabel *label, const QString &text)
{
    return int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(text)));
}

int rounded(qreal value)
{
    return int(std::lround(value));
}

} // namespace

qreal MsgCells::getHeightWithText(const QString &text, int fontSize, qreal width)
{
    return Util::getHeightWithText(text, fontSize, width);
}

QString MsgCells::getDateStringWithTime(const QString &time)
{
    return relativeTimeLabel(msgInt(time));
}

// ---- system row

MsgSystemCell::MsgSystemCell(QWidget *parent)
    : TableViewCell(identifier(), parent)
    , m_edgeView(new QWidget(this))
    , m_iconImageView(pictureView(this, "iconImageView"))
    , m_unReadImageView(unreadMark(this))
    , m_dateLabel(label(this, "dateLabel", 11, "#999999"))
    , m_messageLabel(label(this, "messageLabel", 12, "#666666"))
    , m_lineView(line(this, "lineView", "#eeeeee"))
    , m_nameLabel(label(this, "nameLabel", 14, "#333333"))
    , m_detailBtn(new QPushButton(QStringLiteral("查看详情"), this))
    , m_seprateLineImageView(line(this, "seprateLineImageView", "#dddddd"))
{
    setObjectName(identifier());
    m_edgeView->setObjectName(QStringLiteral("edgeView"));
    m_edgeView->setAttribute(Qt::WA_StyledBackground);
    m_edgeView->setStyleSheet(QStringLiteral("#edgeView { border: 1px solid #cccccc; border-radius: 3px; }"));
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_dateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_detailBtn->setObjectName(QStringLiteral("detailBtn"));
    m_detailBtn->setFlat(true);
    m_detailBtn->setStyleSheet(QStringLiteral("color: #20c1d7; font-size: 12px; text-align: left; padding-left: 10px;"));
    connect(m_detailBtn, &QPushButton::clicked, this, [this] {
        // A copy: the delegate reloads the list, which may fill this row with another record.
        const MsgSystemRef model = m_model;
        // Nothing is sent while the row has no record or its delegate is not set.
        if (auto *delegate = m_delegate.get(); delegate && model)
            delegate->finishDetailBtnClickedWithModel(model);
    });
    resize(375, 60);
}

MsgSystemCell::~MsgSystemCell() = default;

// The subtracted widths, 72 with a page and 62 without, are those updateFrameWithModel() gives the
// message label; a change in one place needs the other. For a text 30 high the row is 129 high
// with a page and 85 without, which leaves a little room below the bottom line.
qreal MsgSystemCell::getCellHeightWithModel(const MsgSystemModel &model, int screenWidth, Util::TextHeight textHeight)
{
    if (msgInt(model.link) != 0)
        return textHeight(model.message, 12, screenWidth - 72) + 55 + 44;
    return textHeight(model.message, 12, screenWidth - 62) + 55;
}

void MsgSystemCell::updateUIWithModel(const MsgSystemRef &model, const IndexPath &path)
{
    Q_UNUSED(path)
    m_model = model;
    if (!model)
        return;
    m_dateLabel->setText(MsgCells::getDateStringWithTime(model->time));
    m_messageLabel->setText(model->message);
    m_unReadImageView->setVisible(model->unRead);
    switch (msgInt(model->role)) {
    case 0:
        // The row may still be loading a picture for an earlier record; without the cancel that
        // one could arrive later and replace the bundled icon.
        ImageLoader::shared().cancel(m_iconImageView);
        m_iconImageView->setPixmap(roundPlaceholder(QStringLiteral("Icon-60.png")));
        m_nameLabel->setText(QStringLiteral("Tessaly管理员"));
        break;
    case 1:
        m_nameLabel->setText(QStringLiteral("机构管理员"));
        // The placeholder is already round, while the loaded image passes through roundPicture()
        // on arrival.
        ImageLoader::shared().setImage(m_iconImageView, ImageLoader::imageAddress(model->icon), kPicture,
                                       roundPlaceholder(QStringLiteral("community_fresh_default.png")), roundPicture);
        break;
    default:
        // A role the app does not know: no name, the neutral picture.
        m_nameLabel->clear();
        ImageLoader::shared().setImage(m_iconImageView, QString(), kPicture,
                                       roundPlaceholder(QStringLiteral("community_fresh_default.png")));
        break;
    }
    // Comes last, since the layout depends on the record's text, role and link, and a new record
    // need not bring a resize.
    updateFrameWithModel();
}

void MsgSystemCell::resizeEvent(QResizeEvent *event)
{
    TableViewCell::resizeEvent(event);
    updateFrameWithModel();
}

// Places the row from top to bottom, each part from the measured text height. Without a page the
// row ends in a line right below the text; with one, a separator, the detail button and a frame
// around both text and button come in between.
void MsgSystemCell::updateFrameWithModel()
{
    const int w = width();
    m_iconImageView->setGeometry(10, 10, kPictureSide, kPictureSide);
    m_nameLabel->setGeometry(50, 12, 90, 16);
    m_dateLabel->setGeometry(w - 110, 12, 100, 16);
    const int role = m_model ? msgInt(m_model->role) : 0;
    // The name for role 1 is the shorter one, so its mark sits closer; otherwise the mark stands
    // just past the name label, which ends at 140.
    m_unReadImageView->move(role == 1 ? 130 : 145, 16);
    const QString text = m_model ? m_model->message : QString();
    if (!m_model || msgInt(m_model->link) == 0) {
        const int textHeight = rounded(MsgCells::getHeightWithText(text, 12, w - 62));
        m_messageLabel->setGeometry(50, kMessageTop, w - 62, textHeight);
        // A row can be reused after a record with a page, so the card's parts are hidden here and
        // shown again in the other branch.
        m_detailBtn->hide();
        m_seprateLineImageView->hide();
        m_edgeView->hide();
        m_lineView->setGeometry(0, kMessageTop + textHeight + 6, w, 1);
        return;
    }
    // Narrower than in the plain row, to leave space for the frame. The unrounded height is kept
    // for the card below.
    const qreal t = MsgCells::getHeightWithText(text, 12, w - 72);
    const int textHeight = rounded(t);
    m_messageLabel->setGeometry(55, kMessageTop, w - 72, textHeight);
    const int separator = kMessageTop + textHeight + 6;
    m_seprateLineImageView->setGeometry(45, separator, w - 55, 1);
    m_detailBtn->setGeometry(45, separator + 1, w - 55, kDetailHeight);
    const int detailBottom = separator + 1 + kDetailHeight;
    // The 47 is the separator and button with their gaps, 6 + 1 + 35, plus 5 above the text. For a
    // text 30 high the separator is at 76, the button ends at 112 and the card is 77 high, so the
    // frame starts at 35, 5 above the message.
    const int cardHeight = rounded(t + 47);
    m_edgeView->setGeometry(45, detailBottom - cardHeight, w - 55, cardHeight);
    m_lineView->setGeometry(0, detailBottom + 10, w, 1);
    m_seprateLineImageView->show();
    m_detailBtn->show();
    m_edgeView->show();
}

// ---- comment and like rows

MsgPersonCell::MsgPersonCell(const QString &identifier, int groupLimit, QWidget *parent)
    : TableViewCell(identifier, parent)
    , m_headerImageView(pictureView(this, "headerImageView"))
    , m_photoBtn(new QPushButton(this))
    , m_nameLabel(label(this, "nameLabel", 14, "#333333"))
    , m_departmentLabel(label(this, "departmentLabel", 12, "#999999"))
    , m_commentLabel(label(this, "commentLabel", 12, "#333333"))
    , m_dateLabel(label(this, "dateLabel", 11, "#999999"))
    , m_lineImageView(line(this, "lineImageView", "#eeeeee"))
    , m_titleLabel(label(this, "titleLabel", 11, "#666666"))
    , m_photoImageView(pictureView(this, "photoImageView"))
    , m_unReadImageView(unreadMark(this))
    , m_groupLimit(groupLimit)
{
    setObjectName(identifier);
    m_photoBtn->setObjectName(QStringLiteral("photoBtn"));
    m_photoBtn->setFlat(true);
    m_photoBtn->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    m_commentLabel->setWordWrap(true);
    m_commentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Replaces the style sheet that label() set, so the text colour has to be repeated beside the
    // background.
    m_titleLabel->setStyleSheet(QStringLiteral("color: #666666; background: #f5f5f5;"));
    m_photoImageView->setStyleSheet(QStringLiteral("background: #f5f5f5;"));
    // Passes the tap on as a signal, since only the derived rows know which delegate and record
    // belong to it.
    connect(m_photoBtn, &QPushButton::clicked, this, &MsgPersonCell::photoBtnClicked);
    // Qt holds back the resize event of a widget not yet shown, which matters here because
    // updateFrame() is still pure virtual during this constructor.
    resize(375, MsgGoodAtCell::kHeight);
}

MsgPersonCell::~MsgPersonCell() = default;

// Fills what comment and like records have in common; the model needs the members read below but
// no common base class. Placing is left to the caller, which first settles whether the post
// picture is visible and then calls updateFrame().
template<typename Model>
void MsgPersonCell::fill(const Model &model, const QString &text)
{
    // The text is kept apart from the label, because layoutHeader() writes a cut version into the
    // label and must start from the whole text each time.
    m_name = OutsideText::shortened(model.name);
    m_nameLabel->setText(m_name);
    m_department = QStringLiteral("(%1)").arg(OutsideText::shortened(model.department));
    m_departmentLabel->setText(m_department);
    m_dateLabel->setText(MsgCells::getDateStringWithTime(model.time));
    m_commentLabel->setText(text);
    ImageLoader::shared().setImage(m_headerImageView, ImageLoader::imageAddress(model.headerUrl), kPicture,
                                   roundPlaceholder(QStringLiteral("person_photo_default_icon.png")), roundPicture);
    // Loaded for every record, even when the row then hides the picture; the caller sets the
    // visibility after fill().
    ImageLoader::shared().setImage(m_photoImageView, ImageLoader::imageAddress(model.photoUrl), QSize(kPostSide, kPostSide),
                                   Images::named(QStringLiteral("community_fresh_default.png")));
    m_titleLabel->setText(model.title);
    m_titleLabel->setVisible(!model.title.isEmpty());
    m_unReadImageView->setVisible(model.unRead);
}

// Places the sender's line and the post's corner. The order matters: the group starts where the
// name ends, and the unread mark where the group ends.
void MsgPersonCell::layoutHeader()
{
    const int w = width();
    m_headerImageView->setGeometry(10, 10, kPictureSide, kPictureSide);
    m_photoBtn->setGeometry(m_headerImageView->geometry());
    // Name and group as wide as their texts, the name at most 80 and the group within what it leaves.
    const int nameWidth = std::min(textWidth(m_nameLabel, m_name), kNameLimit);
    m_nameLabel->setText(QFontMetricsF(m_nameLabel->font()).elidedText(m_name, Qt::ElideRight, nameWidth));
    m_nameLabel->setGeometry(50, 10, nameWidth, 18);
    // With a limit of 150, a name 80 wide leaves the group at most 70, and a name 30 wide leaves
    // 120.
    const int groupWidth = std::max(0, std::min(textWidth(m_departmentLabel, m_department), m_groupLimit - nameWidth));
    // A group wider than its room ends in an ellipsis, never in half a character.
    m_departmentLabel->setText(QFontMetricsF(m_departmentLabel->font()).elidedText(m_department, Qt::ElideRight, groupWidth));
    // QRect::right() is the last column inside the rectangle, so 1 is added to reach the edge and
    // 5 for the gap: a name 80 wide ends at 129 and the group starts at 135.
    m_departmentLabel->setGeometry(m_nameLabel->geometry().right() + 1 + 5, 10, groupWidth, 18);
    m_unReadImageView->move(m_departmentLabel->geometry().right() + 1 + 5, 15);
    // A title taller than the square is held to its height, so it cannot run down past the post's
    // corner.
    const int titleHeight = std::min(rounded(MsgCells::getHeightWithText(m_titleLabel->text(), 11, kPostSide)), kPostSide);
    m_titleLabel->setGeometry(w - kPostSide - 10, 10, kPostSide, titleHeight);
    // Takes the same corner as the title. The picture view is created after the title label and so
    // lies above it, covering the title whenever it is visible.
    m_photoImageView->setGeometry(w - kPostSide - 10, 10, kPostSide, kPostSide);
}

void MsgPersonCell::resizeEvent(QResizeEvent *event)
{
    TableViewCell::resizeEvent(event);
    // Dispatches to the derived row, which calls layoutHeader() itself before placing its own
    // parts.
    updateFrame();
}

MsgCommentCell::MsgCommentCell(QWidget *parent)
    : MsgPersonCell(identifier(), 150, parent)
{
    connect(this, &MsgPersonCell::photoBtnClicked, this, [this] {
        if (auto *delegate = m_delegate.get(); delegate && m_commentModel)
            delegate->finishCommentPhotoClickedWithModel(m_commentModel);
    });
}

MsgCommentCell::~MsgCommentCell() = default;

// A null comment, as a record without that value has, gets the fixed height of a like row; an
// empty but not null text is measured. The 160 taken from the width must match the comment label
// in updateFrame().
qreal MsgCommentCell::getCellHeightWithModel(const MsgCommentModel &model, int screenWidth, Util::TextHeight textHeight)
{
    if (model.comment.isNull())
        return MsgGoodAtCell::kHeight;
    return textHeight(model.comment, 12, screenWidth - 160) + 85;
}

void MsgCommentCell::updateUIWithModel(const MsgCommentRef &model, const IndexPath &path)
{
    Q_UNUSED(path)
    m_commentModel = model;
    if (!model)
        return;
    fill(*model, model->comment);
    // Only a post of type 2 shows its picture; for the others the title in the same corner stays
    // uncovered.
    m_photoImageView->setVisible(msgInt(model->titleType) == 2);
    updateFrame();
}

void MsgCommentCell::updateFrame()
{
    layoutHeader();
    const int w = width();
    // Computed from the record and not taken from the widget, so the date and the bottom line
    // stand where getCellHeightWithModel() puts the row's end. For a text 15 high the row is 100,
    // the line is at 99 and the date at 72.
    const int rowHeight = m_commentModel ? rounded(getCellHeightWithModel(*m_commentModel, w)) : height();
    const int textHeight = rounded(MsgCells::getHeightWithText(m_commentLabel->text(), 12, w - 160));
    m_commentLabel->setGeometry(50, kTextTop, w - 160, textHeight);
    const int lineTop = rowHeight - 1;
    m_lineImageView->setGeometry(0, lineTop, w, 1);
    // The date is 14 high and ends 13 above the line.
    m_dateLabel->setGeometry(50, lineTop - 13 - 14, 120, 14);
}

MsgGoodAtCell::MsgGoodAtCell(QWidget *parent)
    : MsgPersonCell(identifier(), 140, parent)
{
    connect(this, &MsgPersonCell::photoBtnClicked, this, [this] {
        if (auto *delegate = m_delegate.get(); delegate && m_goodAtModel)
            delegate->finishGoodAtPhotoClickedWithModel(m_goodAtModel);
    });
}

MsgGoodAtCell::~MsgGoodAtCell() = default;

void MsgGoodAtCell::updateUIWithModel(const MsgGoodAtRef &model, const IndexPath &path)
{
    Q_UNUSED(path)
    m_goodAtModel = model;
    if (!model)
        return;
    fill(*model, QStringLiteral("赞了你"));
    // A like of a ranking entry shows the group's or the organisation's icon.
    const int event = msgInt(model->eventType);
    if (event == 1 || event == 2) {
        // Must follow fill(), which has just started loading the post's picture into this view;
        // left running, that load could overwrite the icon.
        ImageLoader::shared().cancel(m_photoImageView);
        m_photoImageView->setPixmap(
            Images::named(event == 1 ? QStringLiteral("goodAt_group_icon.png") : QStringLiteral("goodAt_company_icon.png")));
    }
    // Any event other than 0 shows the picture: 1 and 2 their icon, others what fill() loaded.
    // Event 0 follows the rule of the comment row.
    m_photoImageView->setVisible(event != 0 || msgInt(model->titleType) == 2);
    updateFrame();
}

// Needs no record and no text measuring, as the fixed sentence takes one line and the row height
// is constant: the date is at 69 and the line at 96.
void MsgGoodAtCell::updateFrame()
{
    layoutHeader();
    m_commentLabel->setGeometry(50, kTextTop, 200, 16);
    m_dateLabel->setGeometry(50, kHeight - 1 - 13 - 14, 120, 14);
    m_lineImageView->setGeometry(0, kHeight - 1, width(), 1);
}

#include "moc_messagecells.cpp"
