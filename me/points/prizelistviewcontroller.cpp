/*
 * Lists the winners of one competition's draws under a banner with the competition's name.
 * requestFields() names the competition, buildPrizePage() turns a reply into records without
 * touching the controller, and applyPage() puts them into the row list and sets the last row's id
 * as the next cursor. The record list is the state these steps share: the cells, the row count and
 * the footer's height are all taken from it. The list handed over inside std::any must have the
 * same type on both sides.
 */
#include "prizelistviewcontroller.h"

#include "pointsui.h"
#include "platform/backgroundwork.h"
#include "competitions/views/roundedimageview.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/images.h"
#include "platform/ui/window.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyfigure.h"
#include "shell/foundation/dateextensions.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace {

// The footer's figure counts a header this high under the title bar: with it, rows and
// footer fill the table exactly and the list rests at its top.
constexpr int kHeaderHeight = 64;

} // namespace

PrizeListTableViewCell::PrizeListTableViewCell(QWidget *parent)
    : TableViewCell(identifier(), parent)
    , m_photoImageView(new RoundedImageView(15, this))
    , m_nameLabel(PointsUi::label(this, "nameLabel", QStringLiteral("font-size: 14px; color: #333333;")))
    , m_prizeLabel(PointsUi::label(this, "prizeLabel", QStringLiteral("font-size: 13px; color: #f35a5a;")))
    , m_timeLabel(PointsUi::label(this, "timeLabel", QStringLiteral("font-size: 12px; color: #999999;")))
{
    m_photoImageView->setObjectName(QStringLiteral("photoImageView"));
    m_timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

PrizeListTableViewCell::~PrizeListTableViewCell() = default;

void PrizeListTableViewCell::updateUIWithModel(const PrizeListModel &model, int width)
{
    ImageLoader::shared().setImage(m_photoImageView, ImageLoader::imageAddress(model.photoUrl), QSize(30, 30),
                                   Images::named(QStringLiteral("person_photo_default_icon.png")));
    // A time that was refused when the record was filled shows as dashes.
    m_timeLabel->setText(model.time ? dayOrTimeLabel(*model.time) : QStringLiteral("--"));
    m_nameLabel->setText(model.name);
    m_prizeLabel->setText(model.prizeName);
    resize(width, kRowHeight);
    m_photoImageView->setGeometry(12, 11, 30, 30);
    m_nameLabel->setGeometry(52, 0, (width - 52) / 3, kRowHeight);
    // The name and the prize each take a third of what is right of the avatar. At width 375 that
    // is 107: the name covers 52 to 158, the prize starts at 162 and the time at 283. right() is
    // the last pixel inside, so adding 4 leaves three clear.
    m_prizeLabel->setGeometry(m_nameLabel->geometry().right() + 4, 0, (width - 52) / 3, kRowHeight);
    m_timeLabel->setGeometry(width - 12 - 80, 0, 80, kRowHeight);
}

PrizeListViewController::PrizeListViewController(QWidget *parent)
    : CursorListViewController(parent)
{
    setObjectName(QStringLiteral("PrizeListViewController"));
}

PrizeListViewController::~PrizeListViewController() = default;

void PrizeListViewController::viewDidLoad()
{
    setUpHeader(QStringLiteral("中奖名单"));
    // The header takes the table's width whatever it is; its rounded band stays 12 points in.
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("PrizeListHeaderView"));
    header->resize(width(), kHeaderHeight);
    auto *bg = new QWidget(header);
    bg->setObjectName(QStringLiteral("bgView"));
    bg->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the colour and the rounded corners on the band itself; without it the
    // label inside would take them too.
    bg->setStyleSheet(QStringLiteral("#bgView { background: #20c1d7; border-radius: 5px; }"));
    auto *text = PointsUi::label(bg, "textLabel", QStringLiteral("font-size: 14px; color: white;"));
    text->setAlignment(Qt::AlignCenter);
    text->setText(m_prizeModel ? m_prizeModel->matchName : QString());
    auto *headerLayout = new QHBoxLayout(header);
    // The margins of 8 above and below leave a band 48 high in the header's 64.
    headerLayout->setContentsMargins(12, 8, 12, 8);
    headerLayout->addWidget(bg);
    auto *bgLayout = new QHBoxLayout(bg);
    bgLayout->setContentsMargins(0, 0, 0, 0);
    bgLayout->addWidget(text);
    CursorListViewController::viewDidLoad();
    tableView()->setTableHeaderView(header);
}

bool PrizeListViewController::isLastPage(const QString &cursor) const
{
    return cursor == "-1"_L1;
}

QVariantMap PrizeListViewController::requestFields() const
{
    // Without a prize set, the request still goes out, with an empty "mid".
    return {{QStringLiteral("func"), QStringLiteral("lottery_record")},
            {QStringLiteral("mid"), m_prizeModel ? m_prizeModel->competion_id : QString()}};
}

namespace {

std::any buildPrizePage(const ReplyValue &reply)
{
    BackgroundWork::probeHere(PrizeListViewController::kRowsBuiltLabel);
    QList<PrizeListModel> records;
    // One collector serves the whole page, so its records do not each open one of their own.
    RefusedFigures refused("lottery_record"_L1);
    for (const ReplyValue &entry : objectForKeyNotNull(reply, "info"_L1)) {
        if (!entry.isObject())
            continue;
        PrizeListModel model;
        model.setValuesForKeysWithDictionary(entry, &refused);
        records.append(std::move(model));
    }
    // The std::any holds exactly QList<PrizeListModel>; applyPage() asks for that type, and with
    // another one here it would add no rows.
    return records;
}

} // namespace

CursorListViewController::PageBuilder PrizeListViewController::pageBuilder() const
{
    return &buildPrizePage;
}

void PrizeListViewController::applyPage(std::any &built, const QString &sentCursor)
{
    // A first page replaces the rows, whatever it holds: the rows it replaces are let go on a
    // worker, and its own are taken whole. Freed or moved row by row on this thread, a list
    // of 190,000 winners held it for half a second.
    QList<PrizeListModel> replaced;
    // A sent cursor that reads as 0, an empty one included, marks a first page, while "812" keeps
    // the present rows. The swap leaves the row list empty, which the branch below relies on.
    if (integerValueOf(sentCursor) == 0)
        replaced.swap(m_dataArr);
    // The pointer form of any_cast gives null for another type instead of throwing, and the row
    // list then gets nothing new.
    if (auto *records = std::any_cast<QList<PrizeListModel>>(&built)) {
        if (m_dataArr.isEmpty())
            m_dataArr.swap(*records);
        else
            m_dataArr.append(std::move(*records));
    }
    if (!replaced.isEmpty())
        BackgroundWork::run(
            this, kRowsLetGoLabel, [rows = std::move(replaced)]() mutable { return std::exchange(rows, {}).isEmpty(); },
            [](bool) {});
    // After an empty further page the last row is unchanged, so the cursor stays the same. With no
    // rows at all there is no id to take, and setNextID() is not called.
    if (!m_dataArr.isEmpty())
        setNextID(m_dataArr.last().listID);
}

TableViewCell *PrizeListViewController::cellForRecord(TableView *tableView, int row)
{
    // The cast gives null both for no reusable cell and for one of another class; a new cell is
    // made in either case.
    auto *cell = qobject_cast<PrizeListTableViewCell *>(tableView->dequeueReusableCell(PrizeListTableViewCell::identifier()));
    if (!cell)
        cell = new PrizeListTableViewCell;
    cell->updateUIWithModel(m_dataArr[row], tableView->width());
    return cell;
}

int PrizeListViewController::footerHeight(int screenHeight, int rows)
{
    // A 667-point screen with 5 rows gives 667 - 128 - 265 = 274. With 11 rows the rows need 583
    // of the 539 left, and the result is held at 0.
    return std::max(0, screenHeight - 64 - 64 - PrizeListTableViewCell::kRowHeight * rows);
}

QWidget *PrizeListViewController::viewForFooter(TableView *, int)
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("footerView"));
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(QStringLiteral("#footerView { background: #e9fbfe; }"));
    return footer;
}

int PrizeListViewController::heightForFooter(const TableView *, int) const
{
    // The sum starts from the whole screen; with no key window this view's own height stands in
    // for it.
    const Window *window = Window::keyWindow();
    const int screenHeight = window ? window->screenSize().height() : height();
    return footerHeight(screenHeight, rowCount());
}

#include "moc_prizelistviewcontroller.cpp"
