#include "pickers.h"

#include "platform/timer.h"
#include "platform/ui/images.h"
#include "shell/globaldata/fqglobaldata.h"
#include "shell/globaldata/sporttype.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>

namespace {

// A picker row: the type's name, indented by level; a heading takes no selection.
class PickerCell final : public TableViewCell
{
public:
    PickerCell()
        : TableViewCell(QStringLiteral("TypeCellIdentifier"))
        , m_label(new QLabel(this))
    {
        m_label->setTextFormat(Qt::PlainText);
    }
    void fill(const QString &text, int indentation, bool bold, bool grey)
    {
        QFont font = m_label->font();
        font.setPixelSize(15);
        font.setBold(bold);
        m_label->setFont(font);
        m_label->setStyleSheet(grey ? QStringLiteral("color: #999999;") : QStringLiteral("color: #333333;"));
        m_label->setText(text);
        m_label->setGeometry(10 * indentation, 0, PickerBase::kRowWidth - 10 * indentation, PickerBase::kRowHeight);
    }

private:
    QLabel *m_label;
};

PickerCell *pickerCell(TableView *table)
{
    auto *cell = static_cast<PickerCell *>(table->dequeueReusableCell(QStringLiteral("TypeCellIdentifier")));
    return cell ? cell : new PickerCell;
}

} // namespace

PickerBase::PickerBase(const QRect &openFrame, QWidget *parent)
    : ViewController(parent)
    , m_openFrame(openFrame)
    , m_imageView(new QLabel(this))
    , m_tableView(new TableView(m_imageView))
{
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setScaledContents(true);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setDataSource(this);
    connect(m_tableView, &TableView::didSelectRow, this, [this](const IndexPath &path) { didSelectRow(path.row); });
}

PickerBase::~PickerBase() = default;

void PickerBase::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The picture stretches below its 36-point top cap.
    m_imageView->setPixmap(Images::named(QStringLiteral("add_field_bg.png")));
}

void PickerBase::showPopoverFromView(QWidget *view)
{
    loadViewIfNeeded();
    setAlpha(1);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (QWidget *host = view ? view->parentWidget() : nullptr) {
        setParent(host);
        setGeometry(host->rect());
        show();
        raise();
    }
    // Opens from a point at the top right of its frame to the frame.
    m_imageView->setGeometry(m_openFrame.right(), m_openFrame.top(), 0, 0);
    Timer::singleShot(kOpenDuration, this, [this] {
        m_imageView->setGeometry(m_openFrame);
        m_tableView->setGeometry(0, kRowHeight, m_openFrame.width(), m_openFrame.height() - kRowHeight);
    });
}

void PickerBase::popupDismiss()
{
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAlpha(0);
    Timer::singleShot(kFadeDuration, this, [this] {
        hide();
        setParent(nullptr);
    });
}

void PickerBase::setAlpha(qreal alpha)
{
    m_alpha = alpha;
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

PopoverViewController::PopoverViewController(QWidget *parent)
    : PickerBase(QRect(13, 12, 294, 280), parent)
{
    setObjectName(QStringLiteral("PopoverViewController"));
}

PopoverViewController::~PopoverViewController() = default;

int PopoverViewController::numberOfRows(const TableView *, int) const
{
    return int(FQGlobalData::sharedInstance().sportArray().size());
}

TableViewCell *PopoverViewController::cellForRow(TableView *tableView, const IndexPath &path)
{
    const SportType sport = FQGlobalData::sharedInstance().sportArray().value(path.row);
    PickerCell *cell = pickerCell(tableView);
    cell->fill(sport.name().toString(), sport.isLeaf() ? 3 : 1, false, sport.isLeaf());
    return cell;
}

void PopoverViewController::didSelectRow(int row)
{
    const QList<SportType> sports = FQGlobalData::sharedInstance().sportArray();
    tableView()->deselectRow({0, row});
    if (row < 0 || row >= sports.size() || !sports.at(row).isLeaf())
        return;
    m_selectedIndexPath = {0, row};
    if (PopoverViewDelegate *delegate = m_delegate.get())
        delegate->didSelectedSport(sports.at(row));
    popupDismiss();
}

RankPopoverViewController::RankPopoverViewController(QWidget *parent)
    : PickerBase(QRect(13, 76, 294, 186), parent)
    , m_titleLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("RankPopoverViewController"));
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setTextFormat(Qt::PlainText);
}

RankPopoverViewController::~RankPopoverViewController() = default;

int RankPopoverViewController::numberOfRows(const TableView *, int) const
{
    return int(FQGlobalData::sharedInstance().competitionTypeArray().size());
}

TableViewCell *RankPopoverViewController::cellForRow(TableView *tableView, const IndexPath &path)
{
    const QJsonObject type = FQGlobalData::sharedInstance().competitionTypeArray().at(path.row).toObject();
    PickerCell *cell = pickerCell(tableView);
    cell->fill(type.value(QStringLiteral("name")).toString(), 1, true, true);
    return cell;
}

void RankPopoverViewController::didSelectRow(int row)
{
    const QJsonObject type = FQGlobalData::sharedInstance().competitionTypeArray().at(row).toObject();
    m_titleLabel->setText(type.value(QStringLiteral("name")).toString());
    if (RankPopoverDelegate *delegate = m_delegate.get())
        delegate->didSelectedCompetitionType(type);
    popupDismiss();
}

#include "moc_pickers.cpp"
