#include "datepickerview.h"

#include "pickerwheels.h"

#include "platform/clock.h"

#include <QCalendarWidget>
#include <QResizeEvent>

namespace {
constexpr int kWheelsHeight = 120;
} // namespace

DatePickerView::DatePickerView(QWidget *parent)
    : DatePickerView(Mode::Date, parent)
{
}

DatePickerView::DatePickerView(Mode mode, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("datePicker"));
    const QDateTime now = Clock::current()->now().toTimeZone(Clock::current()->timeZone());
    if (mode != Mode::Time) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setFocusPolicy(Qt::NoFocus);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendar->setMaximumDate(now.date());
        m_calendar->setSelectedDate(now.date());
        connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] {
            Q_EMIT valueChanged(date());
            Q_EMIT dateTimeChanged(dateTime());
        });
    }
    if (mode != Mode::Date) {
        m_wheels = new PickerWheels(
            2, [](int component) { return component == 0 ? 24 : 60; },
            [](int row, int) { return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0')); }, this);
        m_wheels->setObjectName(QStringLiteral("timeWheels"));
        setTime(QTime(now.time().hour(), now.time().minute()));
        connect(m_wheels, &PickerWheels::didSelectRow, this, [this] { Q_EMIT dateTimeChanged(dateTime()); });
    }
}

DatePickerView::~DatePickerView() = default;

QDate DatePickerView::date() const
{
    return m_calendar ? m_calendar->selectedDate() : Clock::current()->now().toTimeZone(Clock::current()->timeZone()).date();
}

QDate DatePickerView::maximumDate() const
{
    return m_calendar ? m_calendar->maximumDate() : QDate();
}

void DatePickerView::pick(const QDate &date)
{
    if (m_calendar)
        m_calendar->setSelectedDate(date);
}

QTime DatePickerView::time() const
{
    if (!m_wheels)
        return QTime(0, 0);
    return QTime(std::max(0, m_wheels->selectedRow(0)), std::max(0, m_wheels->selectedRow(1)));
}

QDateTime DatePickerView::dateTime() const
{
    return QDateTime(date(), time(), Clock::current()->timeZone());
}

void DatePickerView::setTime(const QTime &time)
{
    if (!m_wheels || !time.isValid())
        return;
    m_wheels->selectRow(time.hour(), 0);
    m_wheels->selectRow(time.minute(), 1);
}

void DatePickerView::pickTime(const QTime &time)
{
    if (!m_wheels || !time.isValid())
        return;
    m_wheels->pick(time.hour(), 0);
    m_wheels->pick(time.minute(), 1);
}

void DatePickerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_calendar && m_wheels) {
        const int calendarHeight = std::max(0, height() - kWheelsHeight);
        m_calendar->setGeometry(0, 0, width(), calendarHeight);
        m_wheels->setGeometry(0, calendarHeight, width(), height() - calendarHeight);
    } else if (m_calendar) {
        m_calendar->setGeometry(rect());
    } else if (m_wheels) {
        m_wheels->setGeometry(rect());
    }
}

#include "moc_datepickerview.cpp"
