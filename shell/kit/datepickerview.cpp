/*
 * Holds a picked date as year, month and day numbers and maps them to and from the rows of the
 * wheels. The range decides how many rows the date wheels have and what row 0 stands for, so a row
 * means something only together with the held year and month. A turned wheel is translated into a
 * date, forced into the range by hold(), shown again by showDate() and then announced. The time is
 * not stored here: it is read from the hour and minute wheels when asked for.
 */
#include "datepickerview.h"

#include "pickerwheels.h"

#include "platform/clock.h"

#include <QResizeEvent>

namespace {

// The earliest birthday the date wheels offer.
const QDate kEarliestDate(1900, 1, 1);
// How far a date-and-time picker reaches from this year, either way.
constexpr int kYearsAround = 10;
// The year wheel shows four digits and a character: it takes a wider share.
constexpr int kYearWeight = 3;
// In date mode the weights are 3, 2 and 2, so the year has 3 parts of 7; with all five wheels it
// has 3 of 11.
constexpr int kOtherWeight = 2;

// The moment is converted to the clock's own time zone first, since the calendar day depends on
// the zone.
QDateTime deviceNow()
{
    const Clock *clock = Clock::current();
    return clock->now().toTimeZone(clock->timeZone());
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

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
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#datePicker { background: white; }"));
    const QDateTime now = deviceNow();
    const QDate today = now.date();
    // If this year is 2024, a date-and-time picker runs from 1 January 2014 to 31 December 2034.
    m_minimum = mode == Mode::DateAndTime ? QDate(today.year() - kYearsAround, 1, 1) : kEarliestDate;
    m_maximum = mode == Mode::DateAndTime ? QDate(today.year() + kYearsAround, 12, 31) : today;
    m_year = today.year();
    m_month = today.month();
    m_day = today.day();

    const int components = mode == Mode::Date ? 3 : mode == Mode::Time ? 2 : 5;
    // The two callbacks read the mode, the range and the held date, so those must be set before
    // the wheels can ask for rows.
    m_wheels = new PickerWheels(
        components, [this](int c) { return rowCount(c); }, [this](int r, int c) { return title(r, c); }, this);
    m_wheels->setObjectName(QStringLiteral("dateWheels"));
    QList<int> weights;
    for (int c = 0; c < components; ++c)
        weights << (c == component(Part::Year) ? kYearWeight : kOtherWeight);
    m_wheels->setComponentWeights(weights);
    // The hours and minutes roll round, as a clock's wheels do: 00 follows 23 and 59.
    for (const Part part : {Part::Hour, Part::Minute})
        m_wheels->setCyclic(component(part), true);
    showDate();
    setTime(QTime(now.time().hour(), now.time().minute()));
    // Connected last, so placing the wheels at the present moment cannot come back through
    // wheelTurned() as a choice.
    connect(m_wheels, &PickerWheels::didSelectRow, this, &DatePickerView::wheelTurned);
}

DatePickerView::~DatePickerView() = default;

// Relies on the order of Part, Year being 0 and Minute 4. Date mode keeps the first three numbers;
// time mode shifts Hour from 3 to 0 and Minute from 4 to 1. A part without a wheel gives -1, which
// equals no real wheel number.
int DatePickerView::component(Part part) const
{
    switch (m_mode) {
    case Mode::Date:
        return part <= Part::Day ? int(part) : -1;
    case Mode::Time:
        return part >= Part::Hour ? int(part) - int(Part::Hour) : -1;
    case Mode::DateAndTime:
        break;
    }
    return int(part);
}

int DatePickerView::firstMonth(int year) const
{
    return year == m_minimum.year() ? m_minimum.month() : 1;
}

// With a latest date of 17 May 2024, the year 2024 ends at month 5 and earlier years at 12.
int DatePickerView::lastMonth(int year) const
{
    return year == m_maximum.year() ? m_maximum.month() : 12;
}

int DatePickerView::firstDay(int year, int month) const
{
    return year == m_minimum.year() && month == m_minimum.month() ? m_minimum.day() : 1;
}

// Only the latest date's own month is cut short; other months have their calendar length, so
// February follows leap years.
int DatePickerView::lastDay(int year, int month) const
{
    if (year == m_maximum.year() && month == m_maximum.month())
        return m_maximum.day();
    return QDate(year, month, 1).daysInMonth();
}

// Both ends of a range count, hence the + 1: 1900 to 2024 is 125 rows.
int DatePickerView::rowCount(int c) const
{
    if (c == component(Part::Year))
        return m_maximum.year() - m_minimum.year() + 1;
    if (c == component(Part::Month))
        return lastMonth(m_year) - firstMonth(m_year) + 1;
    if (c == component(Part::Day))
        return lastDay(m_year, m_month) - firstDay(m_year, m_month) + 1;
    if (c == component(Part::Hour))
        return 24;
    return c == component(Part::Minute) ? 60 : 0;
}

// Must agree with showDate() and wheelTurned() on what row 0 is: if the range starts in March, row
// 0 of the month wheel in that first year is 3月.
QString DatePickerView::title(int row, int c) const
{
    if (c == component(Part::Year))
        return QStringLiteral("%1年").arg(m_minimum.year() + row);
    if (c == component(Part::Month))
        return QStringLiteral("%1月").arg(firstMonth(m_year) + row);
    if (c == component(Part::Day))
        return QStringLiteral("%1日").arg(firstDay(m_year, m_month) + row);
    return twoDigits(row);
}

// The order matters, as the month's limits depend on the held year and the day's on both. With a
// latest date of 17 May 2024, turning 25 December 2023 to 2024 gives month 5, then day 17. The
// limits are in order only while the minimum is not after the maximum, which setDateRange()
// ensures.
void DatePickerView::hold(int year, int month, int day)
{
    m_year = std::clamp(year, m_minimum.year(), m_maximum.year());
    m_month = std::clamp(month, firstMonth(m_year), lastMonth(m_year));
    m_day = std::clamp(day, firstDay(m_year, m_month), lastDay(m_year, m_month));
}

void DatePickerView::showDate()
{
    if (!hasDate())
        return;
    // The month and day wheels list what the year and the month allow.
    m_wheels->reloadComponent(component(Part::Month));
    m_wheels->reloadComponent(component(Part::Day));
    m_wheels->selectRow(m_year - m_minimum.year(), component(Part::Year));
    m_wheels->selectRow(m_month - firstMonth(m_year), component(Part::Month));
    m_wheels->selectRow(m_day - firstDay(m_year, m_month), component(Part::Day));
}

// The row is counted from the first month or day of the date still held, so it is translated
// before hold() changes that date. An hour or minute turn leaves the date alone and emits only
// dateTimeChanged().
void DatePickerView::wheelTurned(int row, int c)
{
    if (c == component(Part::Year))
        hold(m_minimum.year() + row, m_month, m_day);
    else if (c == component(Part::Month))
        hold(m_year, firstMonth(m_year) + row, m_day);
    else if (c == component(Part::Day))
        hold(m_year, m_month, firstDay(m_year, m_month) + row);
    // A new year or month can change the rows of the other date wheels and move the held day, so
    // all three are placed again before the date is announced.
    if (hasDate() && c <= component(Part::Day)) {
        showDate();
        Q_EMIT valueChanged(date());
    }
    Q_EMIT dateTimeChanged(dateTime());
}

QDate DatePickerView::date() const
{
    return hasDate() ? QDate(m_year, m_month, m_day) : deviceNow().date();
}

// An invalid or reversed range is ignored and the old one stays.
void DatePickerView::setDateRange(const QDate &minimum, const QDate &maximum)
{
    if (!minimum.isValid() || !maximum.isValid() || maximum < minimum)
        return;
    m_minimum = minimum;
    m_maximum = maximum;
    if (!hasDate())
        return;
    hold(m_year, m_month, m_day);
    // showDate() reloads only the month and day wheels, so the year wheel needs its own reload
    // when the range changes.
    m_wheels->reloadComponent(component(Part::Year));
    showDate();
}

void DatePickerView::setDate(const QDate &date)
{
    if (!hasDate() || !date.isValid())
        return;
    // The whole date is clamped before its parts. With a minimum of 10 March 2000, 25 December
    // 1999 becomes that minimum; clamping part by part would give 25 December 2000.
    const QDate held = std::clamp(date, m_minimum, m_maximum);
    hold(held.year(), held.month(), held.day());
    showDate();
}

void DatePickerView::pick(const QDate &date)
{
    if (!hasDate() || !date.isValid())
        return;
    setDate(date);
    // Announces the date as held, which differs from the argument when that lies outside the
    // range.
    Q_EMIT valueChanged(this->date());
    Q_EMIT dateTimeChanged(dateTime());
}

// Rows of these wheels are the hour and minute themselves, since both start at 0. A negative row
// counts as 0.
QTime DatePickerView::time() const
{
    if (!hasTime())
        return QTime(0, 0);
    return QTime(std::max(0, m_wheels->selectedRow(component(Part::Hour))),
                 std::max(0, m_wheels->selectedRow(component(Part::Minute))));
}

void DatePickerView::setTime(const QTime &time)
{
    if (!hasTime() || !time.isValid())
        return;
    m_wheels->selectRow(time.hour(), component(Part::Hour));
    m_wheels->selectRow(time.minute(), component(Part::Minute));
}

// Emits nothing itself: a change is announced through wheelTurned() when the wheels report it.
void DatePickerView::pickTime(const QTime &time)
{
    if (!hasTime() || !time.isValid())
        return;
    m_wheels->pick(time.hour(), component(Part::Hour));
    m_wheels->pick(time.minute(), component(Part::Minute));
}

QDateTime DatePickerView::dateTime() const
{
    return QDateTime(date(), time(), Clock::current()->timeZone());
}

// Converted to the clock's zone before it is split, as the day may differ: 23:30 UTC is 07:30 the
// next day at UTC+8. A date outside the range is held at its end while the time is kept.
void DatePickerView::setDateTime(const QDateTime &moment)
{
    if (!moment.isValid())
        return;
    const QDateTime local = moment.toTimeZone(Clock::current()->timeZone());
    setDate(local.date());
    setTime(local.time());
}

void DatePickerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_wheels->setGeometry(rect());
}

#include "moc_datepickerview.cpp"
