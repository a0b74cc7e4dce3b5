/*
 * Moves push settings between a column of rows and Settings. viewDidLoad builds the rows, wires
 * the switches, then loads the stored values and lays everything out. A switch click goes through
 * controlSwitchAction to its key; a time row opens a picker in m_host, and a change of the picker
 * passes through the field's text into the store. m_datePickerType tells which of the two times is
 * being edited, and m_rowsShift how far the rows are raised for the picker, until doneClicked puts
 * them back.
 */
#include "notificationviewcontroller.h"

#include "platform/kits/analyticskit.h"
#include "platform/settings.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/switchbutton.h"
#include "shell/account/accountwidgets.h"
#include "shell/kit/datepickerview.h"
#include "shell/kit/inputviewhost.h"
#include "shell/services/pushsettings.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "shell/util/util.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Below the status bar's 20 points and the 44-point header.
constexpr int kTop = 20 + 44;
// Also the height that layoutRows counts with when it stacks the rows, so the title label fills
// its row from top to bottom.
constexpr int kRowHeight = 50;
const QString kTimeFormat = QStringLiteral("HH:mm");

// The switch tags: which setting a switch writes.
enum Tag { SystemTag = 0, CommentTag = 1, RestTag = 2 };

// The analytics event names of one switch, for the state it has after the click.
struct SwitchEvents {
    const char *on;
    const char *off;
};
// Indexed by Tag, so the order here must follow the enum: RestTag is 2 and takes the third entry.
// A new tag needs its entry here and a wider range check in controlSwitchAction.
const SwitchEvents kEvents[] = {
    {"ID_GO_NOTIFICATION_SYSTEM_OPEN", "ID_GO_NOTIFICATION_SYSTEM_CLOSE"},
    {"ID_GO_NOTIFICATION_COMMENT_OPEN", "ID_GO_NOTIFICATION_COMMENT_CLOSE"},
    {"ID_GO_NOTIFICATION_HARRY_OPEN", "ID_GO_NOTIFICATION_HARRY_CLOSE"},
};

// Makes a white row with its title at the left. The row has no position yet: place() in layoutRows
// sets it and arranges the controls added to it later, while the title keeps the geometry given
// here.
QWidget *row(QWidget *parent, const QString &name, const QString &title)
{
    auto *r = new QWidget(parent);
    r->setObjectName(name);
    r->setAttribute(Qt::WA_StyledBackground);
    // The selector holds the row's own object name, so the border and the background stay on the
    // row and do not spread to its children. The name must therefore be valid as a style sheet id.
    r->setStyleSheet(QStringLiteral("#%1 { background: white; border-bottom: 1px solid #eeeeee; }").arg(name));
    auto *label = new ShownLabel(title, r);
    label->setObjectName(name + QStringLiteral("Title"));
    label->setStyleSheet(QStringLiteral("color: #333333; font-size: 15px;"));
    label->setGeometry(15, 0, 200, kRowHeight);
    return r;
}

// A text that reads as "HH:mm": two digits, a colon, two digits, a real time of day.
QTime storedTime(const QString &text)
{
    // The pattern checks only the shape, fromString the range: "7:30" fails here, "25:00" passes
    // here but comes back as an invalid QTime. Callers test isValid() for both cases.
    static const QRegularExpression pattern(QStringLiteral("^\\d\\d:\\d\\d$"));
    if (!pattern.match(text).hasMatch())
        return {};
    return QTime::fromString(text, kTimeFormat);
}

} // namespace

NotificationViewController::NotificationViewController(QWidget *parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("NotificationViewController"));
    setHidesBottomBarWhenPushed(true);
}

NotificationViewController::~NotificationViewController() = default;

// Null before viewDidLoad has made the host, and also when the host's input view is no
// DatePickerView.
DatePickerView *NotificationViewController::datePicker() const
{
    return m_host ? qobject_cast<DatePickerView *>(m_host->inputView()) : nullptr;
}

// The order matters: the rows must exist before the switches are wired and filled, and m_rows must
// be complete before layoutRows, which reads it by fixed index.
void NotificationViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("NotificationViewController { background: #f4f4f4; }"));
    QPushButton *back = AccountWidgets::header(this, QStringLiteral("消息推送设置"));
    connect(back, &QPushButton::clicked, this, &NotificationViewController::goBack);

    // The rows move up under the header while a time picker would cover the one edited.
    m_rowsClip = new QWidget(this);
    // The clip begins at the header's lower edge, so rows that move up disappear there instead of
    // being drawn over the header.
    m_rowsClip->setObjectName(QStringLiteral("rowsClip"));
    m_rowsView = new QWidget(m_rowsClip);
    m_rowsView->setObjectName(QStringLiteral("rowsView"));
    QWidget *rows = m_rowsView;
    QWidget *tokenRow = row(rows, QStringLiteral("tokenRow"), QStringLiteral("接收新消息通知"));
    m_isOpenNotificationLabel = new ShownLabel(tokenRow);
    m_isOpenNotificationLabel->setObjectName(QStringLiteral("isOpenNotificationLabel"));
    m_isOpenNotificationLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_isOpenNotificationLabel->setStyleSheet(QStringLiteral("color: #999999; font-size: 14px;"));
    auto *tokenHint = new ShownLabel(QStringLiteral("如需更改，请在系统的“设置”-“通知”中进行修改"), rows);
    tokenHint->setObjectName(QStringLiteral("tokenHint"));
    tokenHint->setWordWrap(true);
    tokenHint->setStyleSheet(QStringLiteral("color: #999999; font-size: 12px;"));

    QWidget *systemRow = row(rows, QStringLiteral("systemRow"), QStringLiteral("系统消息"));
    m_isSystemModelSwitch = new SwitchButton(systemRow);
    m_isSystemModelSwitch->setObjectName(QStringLiteral("isSystemModelSwitch"));
    QWidget *commentRow = row(rows, QStringLiteral("commentRow"), QStringLiteral("评论消息"));
    m_isCommentModelSwitch = new SwitchButton(commentRow);
    m_isCommentModelSwitch->setObjectName(QStringLiteral("isCommentModelSwitch"));
    QWidget *restRow = row(rows, QStringLiteral("restRow"), QStringLiteral("免打扰"));
    m_isRestModelSwitch = new SwitchButton(restRow);
    m_isRestModelSwitch->setObjectName(QStringLiteral("isRestModelSwitch"));

    m_showToastLabel = new ShownLabel(QStringLiteral("开启后，在设定的时间段内不接收推送消息"), rows);
    m_showToastLabel->setObjectName(QStringLiteral("showToastLabel"));
    m_showToastLabel->setWordWrap(true);
    m_showToastLabel->setStyleSheet(QStringLiteral("color: #999999; font-size: 12px;"));

    // Both time rows share this parent, so a single setVisible shows or hides them together.
    m_isRestView = new QWidget(rows);
    m_isRestView->setObjectName(QStringLiteral("isRestView"));
    QWidget *beginRow = row(m_isRestView, QStringLiteral("beginTimeRow"), QStringLiteral("开始时间"));
    QWidget *endRow = row(m_isRestView, QStringLiteral("endTimeRow"), QStringLiteral("结束时间"));
    // The field only displays the time. It takes neither focus nor mouse events, so a tap on it
    // reaches the row's button and no text can be typed that would get round the picker's format.
    const auto timeField = [](QWidget *parent, const QString &name) {
        auto *field = new QLineEdit(parent);
        field->setObjectName(name);
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::NoFocus);
        field->setFrame(false);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        field->setStyleSheet(QStringLiteral("color: #666666; font-size: 15px; background: transparent;"));
        field->setAttribute(Qt::WA_TransparentForMouseEvents);
        return field;
    };
    m_beginTime = timeField(beginRow, QStringLiteral("beginTime"));
    m_endTime = timeField(endRow, QStringLiteral("endTime"));
    // An invisible button that place() stretches over the full row, which makes the whole row
    // tappable and not just the time. It is created after the field and so lies above it; the
    // transparent background lets title and time show through.
    const auto rowButton = [](QWidget *parent, const QString &name) {
        auto *button = new QPushButton(parent);
        button->setObjectName(name);
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        return button;
    };
    m_beginRow = rowButton(beginRow, QStringLiteral("beginTimeButton"));
    m_endRow = rowButton(endRow, QStringLiteral("endTimeButton"));
    connect(m_beginRow, &QPushButton::clicked, this, &NotificationViewController::showBeginTime);
    connect(m_endRow, &QPushButton::clicked, this, &NotificationViewController::showEndTime);
    // From top to bottom. layoutRows relies on the positions (0 the token row, 1 its hint, 2 to 4
    // the switch rows, 5 and 6 the time rows), and shiftAbovePanel walks the list in this order.
    m_rows = {tokenRow, tokenHint, systemRow, commentRow, restRow, beginRow, endRow};

    m_host = new InputViewHost(this);
    connect(m_host, &InputViewHost::doneClicked, this, &NotificationViewController::doneClicked);

    initSwitchControl();
    initView();
    layoutRows();
}

// One handler serves the three switches; the "tag" property tells it which setting to write.
void NotificationViewController::initSwitchControl()
{
    const std::pair<SwitchButton *, int> switches[] = {
        {m_isSystemModelSwitch, SystemTag}, {m_isCommentModelSwitch, CommentTag}, {m_isRestModelSwitch, RestTag}};
    for (const auto &[button, tag] : switches) {
        button->setProperty("tag", tag);
        // A click released inside the switch, not every change of its state.
        connect(button, &QAbstractButton::clicked, this, [this, button = button] { controlSwitchAction(button); });
    }
}

// Only the quiet hours part writes to the store while loading; the other two switches are just
// read.
void NotificationViewController::initView()
{
    initRestSwitchView();
    const Settings &settings = Settings::standard();
    m_isSystemModelSwitch->setOn(settings.boolValue(PushSettings::systemSwitchKey()));
    m_isCommentModelSwitch->setOn(settings.boolValue(PushSettings::commentSwitchKey()));
}

void NotificationViewController::initRestSwitchView()
{
    const Settings &settings = Settings::standard();
    m_isRestModelSwitch->setOn(settings.boolValue(PushSettings::quietSwitchKey()));
    // Written back at once: a flag never written becomes an explicit off.
    updateRestSwitchView();
    m_beginTime->setText(settings.stringValue(PushSettings::quietBeginKey()));
    m_endTime->setText(settings.stringValue(PushSettings::quietEndKey()));
}

// Takes the switch as the truth: shows either the time rows or the hint that stands in their
// place, then stores the flag. It runs both on loading and on a click, so the view and the stored
// flag cannot part.
void NotificationViewController::updateRestSwitchView()
{
    const bool on = m_isRestModelSwitch->isOn();
    m_isRestView->setVisible(on);
    m_showToastLabel->setVisible(!on);
    Settings &settings = Settings::standard();
    settings.setBool(PushSettings::quietSwitchKey(), on);
    settings.sync();
}

// Runs after the click has changed the switch, so isOn() is the new state. The quiet switch goes
// through updateRestSwitchView, because its rows must appear or vanish along with the write.
void NotificationViewController::controlSwitchAction(SwitchButton *sender)
{
    const int tag = sender->property("tag").toInt();
    const bool on = sender->isOn();
    Settings &settings = Settings::standard();
    switch (tag) {
    case SystemTag:
        settings.setBool(PushSettings::systemSwitchKey(), on);
        break;
    case CommentTag:
        settings.setBool(PushSettings::commentSwitchKey(), on);
        break;
    case RestTag:
        updateRestSwitchView();
        break;
    default:
        break;
    }
    // Keeps the index inside kEvents, whatever the property holds.
    if (tag >= SystemTag && tag <= RestTag)
        AnalyticsKit::instance().event(QLatin1String(on ? kEvents[tag].on : kEvents[tag].off));
    settings.sync();
}

void NotificationViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (GWTabBarController *tabs = GWTabBarController::mainTabBarController())
        tabs->setTabBarHidden(true);
    // Read again on every appearance, as this state is changed in the system's settings and not by
    // this screen.
    m_isOpenNotificationLabel->setText(Util::isOpenRemoteNotification() ? QStringLiteral("已开启")
                                                                         : QStringLiteral("已关闭"));
}

// Closes the picker and lowers the rows, so the screen comes back at rest. The times need no
// saving here, since they were stored as they were picked.
void NotificationViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    doneClicked();
}

void NotificationViewController::showBeginTime()
{
    // Set before the picker opens, because pickerValueChanged uses it to choose the field and the
    // key: 1 is the end time, any other value the begin time.
    m_datePickerType = 0;
    showDatePickerView(m_beginTime);
}

void NotificationViewController::showEndTime()
{
    m_datePickerType = 1;
    showDatePickerView(m_endTime);
}

// Each call makes a new picker, so going straight from one time row to the other replaces the
// wheels and starts them at the other time.
void NotificationViewController::showDatePickerView(QLineEdit *field)
{
    if (!field)
        return;
    auto *picker = new DatePickerView(DatePickerView::Mode::Time);
    // A stored text that is not a time leaves the picker at its own default.
    if (const QTime start = storedTime(field->text()); start.isValid())
        picker->setTime(start);
    // Connected only after the start time is set, so that setting it does not count as a pick and
    // write to the store.
    connect(picker, &DatePickerView::dateTimeChanged, this, &NotificationViewController::pickerValueChanged);
    m_host->setInputView(picker);
    m_host->beginEditing();
    // The field's parent is its row, and it is the whole row that has to stay in sight. The shift
    // depends on where the host's panel stands, so it is worked out after editing has begun.
    m_rowsShift = shiftAbovePanel(field->parentWidget());
    layoutRows();
}

// Works in this screen's coordinates. With the panel's top at 400 and the begin row edited, that
// row ends at 380, so the shift starts at 0. The end row ends at 430 and would be cut by 30;
// raising all by 30 puts the edited row's top at 300, well below kTop, so the result is 30.
int NotificationViewController::shiftAbovePanel(const QWidget *edited) const
{
    // The row edited stays in sight above the wheels (a small screen's are over it), and no
    // row is cut in half by the panel's top: one it would cut comes up whole as long as the
    // edited row stays under the header, else it stays cut.
    const int panelTop = m_host->panelTop();
    // Adds the current shift back, so the answer is the same whether the rows are already raised
    // or not. Without it, changing from one time to the other would measure from the moved
    // position.
    const auto bottomAtRest = [this](const QWidget *row) {
        return row->mapTo(this, QPoint(0, row->height())).y() + m_rowsShift;
    };
    int shift = std::max(0, bottomAtRest(edited) - panelTop);
    for (const QWidget *row : m_rows) {
        // With quiet hours off the time rows are hidden, and a hidden row must not push the others
        // up.
        if (!row->isVisibleTo(this))
            continue;
        // Uses the shift gathered so far, so a row further down is judged by where it will stand
        // after the earlier ones have been raised.
        const int bottom = bottomAtRest(row) - shift;
        const int cut = bottom - panelTop;
        if (cut > 0 && cut < row->height() && bottomAtRest(edited) - edited->height() - shift - cut >= kTop)
            shift += cut;
    }
    return shift;
}

void NotificationViewController::pickerValueChanged()
{
    DatePickerView *picker = datePicker();
    if (!picker)
        return;
    const QString text = picker->time().toString(kTimeFormat);
    (m_datePickerType == 1 ? m_endTime : m_beginTime)->setText(text);
    // The field must hold the new text by now, as the next step stores what the field shows.
    updateNotificationRemoteTime(m_datePickerType);
}

void NotificationViewController::updateNotificationRemoteTime(int type)
{
    Settings &settings = Settings::standard();
    if (type == 1)
        settings.setString(PushSettings::quietEndKey(), m_endTime->text());
    else
        settings.setString(PushSettings::quietBeginKey(), m_beginTime->text());
    settings.sync();
}

// May be called at any time and repeatedly: with no host or no shift there is nothing to undo, and
// the layout runs only if the rows were raised.
void NotificationViewController::doneClicked()
{
    if (m_host)
        m_host->endEditing();
    if (m_rowsShift != 0) {
        m_rowsShift = 0;
        layoutRows();
    }
}

void NotificationViewController::goBack()
{
    if (NavigationController *nav = navigationController())
        nav->popViewController(true);
}

// A press on a button is taken by the button and does not come here, so tapping the other time row
// does not close the picker first.
void NotificationViewController::mousePressEvent(QMouseEvent *event)
{
    ViewController::mousePressEvent(event);
    doneClicked();
}

void NotificationViewController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    layoutRows();
}

// Resize events can come before viewDidLoad has filled m_rows, and then there is nothing to lay
// out. Otherwise everything is placed from the current width and m_rowsShift, so it can be
// repeated freely.
void NotificationViewController::layoutRows()
{
    if (m_rows.isEmpty())
        return;
    const int w = width();
    m_rowsClip->setGeometry(0, kTop, w, std::max(0, height() - kTop));
    int y = 10;
    const auto place = [w](QWidget *r, int top) {
        r->setGeometry(0, top, w, kRowHeight);
        // Only direct children, told apart by type: switches are centred 15 from the right edge at
        // their own size, time fields get 100 points there, and buttons cover the row. Labels are
        // left alone, which is why m_isOpenNotificationLabel is placed separately below.
        for (QWidget *child : r->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (qobject_cast<SwitchButton *>(child))
                child->move(w - 15 - child->width(), (kRowHeight - child->height()) / 2);
            else if (qobject_cast<QLineEdit *>(child))
                child->setGeometry(w - 115, 0, 100, kRowHeight);
            else if (qobject_cast<QPushButton *>(child))
                child->setGeometry(0, 0, w, kRowHeight);
        }
    };
    place(m_rows[0], y);
    m_isOpenNotificationLabel->setGeometry(w - 115, 0, 100, kRowHeight);
    y += kRowHeight;
    m_rows[1]->setGeometry(15, y + 4, w - 30, 36);
    y += 46;
    for (int i = 2; i <= 4; ++i) {
        place(m_rows[i], y);
        y += kRowHeight;
    }
    // The hint and the time rows take the same space under the switches; updateRestSwitchView
    // shows just one of them.
    m_showToastLabel->setGeometry(15, y + 6, w - 30, 36);
    m_isRestView->setGeometry(0, y + 10, w, 2 * kRowHeight);
    place(m_rows[5], 0);
    place(m_rows[6], kRowHeight);
    // Below the last switch row y is 256, so the content needs 256 + 10 + 100 = 366 points; a
    // taller clip stretches the view to its own height. The negative top is what raises the rows.
    m_rowsView->setGeometry(0, -m_rowsShift, w, std::max(m_rowsClip->height(), y + 10 + 2 * kRowHeight));
}

#include "moc_notificationviewcontroller.cpp"
