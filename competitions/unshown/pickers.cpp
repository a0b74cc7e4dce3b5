/*
 * Runs two drop-down pickers over lists held in the global data. PickerBase owns the picture, the
 * table inside it, and the opening and fading animations; the subclasses supply the rows and
 * decide what a choice does. A tap travels from the table's didSelectRow signal to the subclass,
 * which tells its delegate and then calls popupDismiss. The lists are read afresh on each call and
 * not kept, so rows and choices follow the current global data.
 */
#include "pickers.h"

#include "platform/timer.h"
#include "platform/ui/images.h"
#include "shell/globaldata/fqglobaldata.h"
#include "shell/globaldata/sporttype.h"
#include "platform/ui/shownlabel.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <qdrawutil.h>

namespace {

// The picker's background picture: the top 36 points (the arrow) keep their shape,
// the rest stretches to the picker's height.
class CappedPictureView final : public QLabel
{
public:
    static constexpr int kTopCap = 36;
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // There is no picture until viewDidLoad has set it, and nothing is painted before that.
        const QPixmap picture = pixmap();
        if (picture.isNull())
            return;
        QPainter painter(this);
        // At an open height of 280, the top 36 come from the picture's top 36 and the remaining
        // 244 are filled by stretching the rest.
        qDrawBorderPixmap(&painter, rect(), QMargins(0, kTopCap, 0, 0), picture);
    }
};

// A picker row: the type's name, indented by level; a heading takes no selection.
class PickerCell final : public TableViewCell
{
public:
    PickerCell()
        : TableViewCell(QStringLiteral("TypeCellIdentifier"))
        , m_label(new ShownLabel(this))
    {
        m_label->setTextFormat(Qt::PlainText);
    }
    // Sets font, colour, text and geometry every time, because a reused cell still carries those
    // of its former row.
    void fill(const QString &text, int indentation, bool bold, bool grey)
    {
        QFont font = m_label->font();
        font.setPixelSize(15);
        font.setBold(bold);
        m_label->setFont(font);
        m_label->setStyleSheet(grey ? QStringLiteral("color: #999999;") : QStringLiteral("color: #333333;"));
        m_label->setText(text);
        // Level 3 starts at x = 30 and is 264 wide, level 1 starts at 10 and is 284 wide, so both
        // end at the row's right edge.
        m_label->setGeometry(10 * indentation, 0, PickerBase::kRowWidth - 10 * indentation, PickerBase::kRowHeight);
    }

private:
    ShownLabel *m_label;
};

PickerCell *pickerCell(TableView *table)
{
    // The cast relies on this identifier being used for PickerCell alone. The class has no
    // Q_OBJECT, so qobject_cast could not check it.
    auto *cell = static_cast<PickerCell *>(table->dequeueReusableCell(QStringLiteral("TypeCellIdentifier")));
    return cell ? cell : new PickerCell;
}

} // namespace

PickerBase::PickerBase(const QRect &openFrame, QWidget *parent)
    : ViewController(parent)
    , m_openFrame(openFrame)
    , m_imageView(new CappedPictureView(this))
    , m_tableView(new TableView(m_imageView))
    , m_opening(new QPropertyAnimation(m_imageView, "geometry", this))
    , m_fading(new QPropertyAnimation(this))
{
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_opening->setObjectName(QStringLiteral("opening"));
    m_opening->setDuration(int(kOpenDuration.count()));
    m_fading->setObjectName(QStringLiteral("fading"));
    m_fading->setDuration(int(kFadeDuration.count()));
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
    // A fade still running would go on lowering the opacity that the next line sets.
    m_fading->stop();
    setAlpha(1);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (QWidget *host = view ? view->parentWidget() : nullptr) {
        setParent(host);
        setGeometry(host->rect());
        // setParent hides a widget, so it has to be shown again. With no view, or a view without a
        // parent, this block is skipped and the picker keeps its parent and visibility.
        show();
        raise();
    }
    // Grows from a point at the top right of its frame to the frame; the timer puts it
    // there exactly when the animation's time is up.
    m_tableView->setGeometry(0, kRowHeight, m_openFrame.width(), m_openFrame.height() - kRowHeight);
    m_opening->stop();
    // For the frame (13, 12, 294, 280) the start is the point (306, 12), as QRect::right is left +
    // width - 1.
    m_opening->setStartValue(QRect(m_openFrame.right(), m_openFrame.top(), 0, 0));
    m_opening->setEndValue(m_openFrame);
    m_opening->start();
    Timer::singleShot(kOpenDuration, this, [this] {
        m_opening->stop();
        m_imageView->setGeometry(m_openFrame);
    });
}

void PickerBase::popupDismiss()
{
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Read before the fade is set up, so the fade starts from the opacity now on screen.
    // setAlpha(0) leaves the effect alone.
    const qreal shown = opacityEffect()->opacity();
    setAlpha(0);
    // A running animation does not accept a new target, so it is stopped first.
    m_fading->stop();
    m_fading->setTargetObject(opacityEffect());
    m_fading->setPropertyName("opacity");
    m_fading->setStartValue(shown);
    m_fading->setEndValue(0.0);
    m_fading->start();
    Timer::singleShot(kFadeDuration, this, [this] {
        m_fading->stop();
        hide();
        // From here the old host no longer owns the picker and will not delete it; that falls to
        // whoever holds it.
        setParent(nullptr);
    });
}

QGraphicsOpacityEffect *PickerBase::opacityEffect()
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
    if (!effect) {
        // A new effect starts at opacity 0.7, not 1; the setAlpha(1) in showPopoverFromView makes
        // the picker opaque. setGraphicsEffect takes ownership of it.
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    return effect;
}

void PickerBase::setAlpha(qreal alpha)
{
    // The value the picker is heading to; the fade shows the way there.
    m_alpha = alpha;
    // Zero is not passed on, since the picker would vanish before the fade could begin.
    if (alpha > 0)
        opacityEffect()->setOpacity(alpha);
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
    // value() gives a default SportType for a row past the end, where at() would assert.
    const SportType sport = FQGlobalData::sharedInstance().sportArray().value(path.row);
    PickerCell *cell = pickerCell(tableView);
    cell->fill(sport.name().toString(), sport.isLeaf() ? 3 : 1, false, sport.isLeaf());
    return cell;
}

void PopoverViewController::didSelectRow(int row)
{
    const QList<SportType> sports = FQGlobalData::sharedInstance().sportArray();
    // Comes before the check, so a tapped heading loses its highlight too, while the picker stays
    // open and the stored choice is unchanged.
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
    , m_titleLabel(new ShownLabel(this))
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
    // QJsonArray::at gives an undefined value past the end, which ends up here as an empty name.
    const QJsonObject type = FQGlobalData::sharedInstance().competitionTypeArray().at(path.row).toObject();
    PickerCell *cell = pickerCell(tableView);
    cell->fill(type.value(QStringLiteral("name")).toString(), 1, true, true);
    return cell;
}

void RankPopoverViewController::didSelectRow(int row)
{
    const QJsonObject type = FQGlobalData::sharedInstance().competitionTypeArray().at(row).toObject();
    // The title is set first, so the delegate already finds the new name in titleLabel.
    m_titleLabel->setText(type.value(QStringLiteral("name")).toString());
    if (RankPopoverDelegate *delegate = m_delegate.get())
        delegate->didSelectedCompetitionType(type);
    popupDismiss();
}

#include "moc_pickers.cpp"
