/*
 * Draws and places what the ranking rows have in common, and turns rates and step counts into
 * their shown texts. The setters split in two: setOwn only repaints, while both separator setters
 * run layoutRow at once. As layoutRow is virtual, that also places a subclass's own views, so a
 * fill has to set its texts before its last separator call.
 */
#include "rankrowcell.h"

#include "competitions/views/competitionimages.h"
#include "competitions/views/roundedimageview.h"

#include "platform/ui/imageloader.h"
#include "platform/ui/images.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

// The child views belong to the row through their parent. The button is created after the photo
// and so lies above it, which lets it take the taps.
RankRowCell::RankRowCell(const QString &reuseIdentifier, QWidget *parent)
    : TableViewCell(reuseIdentifier, parent)
    , m_rankLabel(new ShownLabel(this))
    , m_photo(new RoundedImageView(kPhotoRadius, this))
    , m_photoButton(new QPushButton(this))
    , m_separator(new ShownLabel(this))
{
    loadCompetitionImages();
    m_rankLabel->setObjectName(QStringLiteral("rankLabel"));
    m_rankLabel->setAlignment(Qt::AlignCenter);
    m_rankLabel->setStyleSheet(QStringLiteral("color: #666666; font-size: 15px;"));
    m_photo->setObjectName(QStringLiteral("photoImageView"));
    m_photo->setBorderColor(photoBorderColor());
    m_photoButton->setObjectName(QStringLiteral("photoButton"));
    m_photoButton->setFlat(true);
    m_photoButton->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    // The virtual call is made at click time, so it reaches the subclass's handler.
    connect(m_photoButton, &QPushButton::clicked, this, [this] { photoTapped(); });
    m_separator->setObjectName(QStringLiteral("seprateImageView"));
    m_separator->setStyleSheet(QStringLiteral("background: #e5e5e5;"));
    resize(375, kRowHeight);
}

RankRowCell::~RankRowCell() = default;

QString RankRowCell::rateText(std::optional<double> rate)
{
    if (!rate)
        return QStringLiteral("--");
    // The nearest float to 7.45 lies just below it, which is why the text rounds down to 7.4.
    return QString::asprintf("%.1f", double(float(*rate)));
}

std::pair<QString, QString> RankRowCell::stepsWithUnit(std::optional<qint64> pace)
{
    if (!pace)
        return {QStringLiteral("--"), QString()};
    const QString wan = QStringLiteral("万");
    // The larger limit has to be tested first. From here the division drops the remainder, so
    // 12345678 gives 1234 万, whereas the branch below rounds, so 9999999 gives "1000.00".
    if (*pace >= 10000000)
        return {QString::number(*pace / 10000), wan};
    if (*pace >= 100000)
        return {QString::asprintf("%0.2f", double(*pace) / 10000.0), wan};
    return {QString::number(*pace), QStringLiteral("步")};
}

QString RankRowCell::shortSteps(std::optional<qint64> pace)
{
    if (!pace)
        return QStringLiteral("--");
    // Whole ten-thousands, cut and not rounded: 1239999 gives 123万, and 999999 is still written in
    // full.
    if (*pace >= 1000000)
        return QString::number(*pace / 10000) + QStringLiteral("万");
    return QString::number(*pace);
}

QString RankRowCell::placeholderName(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("person_photo_default_icon.png");
    case 2:
        return QStringLiteral("group_photo_default_icon.png");
    case 3:
        return QStringLiteral("company_photo_default_icon.png");
    default:
        // An empty name tells setPhoto to use an empty pixmap instead of looking an image up.
        return {};
    }
}

int RankRowCell::ownId(int type)
{
    const auto member = AppDelegate::instance().userInfo();
    // Without a signed-in member the id is 0.
    if (!member)
        return 0;
    if (type == 2)
        return member->groupId();
    if (type == 3)
        return member->companyId();
    return member->userId();
}

void RankRowCell::setPosition(int row)
{
    // Widened before adding, so the largest int row cannot overflow.
    m_rankLabel->setText(QString::number(qint64(row) + 1));
}

void RankRowCell::setPhoto(const QString &iconPath, int kind)
{
    const QString placeholder = placeholderName(kind);
    ImageLoader::shared().setImage(m_photo, ImageLoader::imageAddress(iconPath), QSize(kPhotoSide, kPhotoSide),
                                   placeholder.isEmpty() ? QPixmap() : Images::named(placeholder));
}

void RankRowCell::setOwn(bool own)
{
    m_background = own ? ownRowColor() : QColor(Qt::white);
    update();
}

void RankRowCell::setSeparatorFor(int row, qint64 memberPlace)
{
    // With the member at place 5, rows 3 and 4 match, which are the lines above and below the
    // member's row. A place of 0 matches no row.
    m_separatorFull = memberPlace == qint64(row) + 1 || memberPlace == qint64(row) + 2;
    layoutRow();
}

void RankRowCell::setSeparatorTop(std::optional<int> top)
{
    // The value stays for later layouts until it is set again; nullopt returns the line to the
    // bottom edge.
    m_separatorTop = top;
    layoutRow();
}

void RankRowCell::layoutRow()
{
    // The views have fixed geometry and no layout manager, so every change of width has to come
    // through here.
    const int w = width();
    // The row's first 62 points hold its content; an expanded row shows more below.
    m_rankLabel->setGeometry(0, (kRowHeight - 21) / 2, 40, 21);
    m_photo->setGeometry(45, (kRowHeight - kPhotoSide) / 2, kPhotoSide, kPhotoSide);
    m_photoButton->setGeometry(m_photo->geometry());
    const int sepHeight = 1;
    const int top = m_separatorTop.value_or(height() - sepHeight);
    if (m_separatorFull)
        m_separator->setGeometry(0, top, w, sepHeight);
    else
        m_separator->setGeometry(kSeparatorInset, top, w - 2 * kSeparatorInset, sepHeight);
}

void RankRowCell::resizeEvent(QResizeEvent *event)
{
    TableViewCell::resizeEvent(event);
    layoutRow();
}

void RankRowCell::paintEvent(QPaintEvent *event)
{
    // The temporary painter ends with this statement, before the base class paints; only one
    // painter may be active on a widget at a time.
    QPainter(this).fillRect(rect(), m_background);
    TableViewCell::paintEvent(event);
}

#include "moc_rankrowcell.cpp"
