#include "datepickerview.h"

#include "platform/clock.h"

#include <QCalendarWidget>
#include <QResizeEvent>

DatePickerView::DatePickerView(QWidget *parent)
    : QWidget(parent)
    , m_calendar(new QCalendarWidget(this))
{
    setObjectName(QStringLiteral("datePicker"));
    m_calendar->setObjectName(QStringLiteral("calendar"));
    m_calendar->setFocusPolicy(Qt::NoFocus);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    const QDate today = Clock::current()->now().date();
    m_calendar->setMaximumDate(today);
    m_calendar->setSelectedDate(today);
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] { Q_EMIT valueChanged(date()); });
}

DatePickerView::~DatePickerView() = default;

QDate DatePickerView::date() const
{
    return m_calendar->selectedDate();
}

QDate DatePickerView::maximumDate() const
{
    return m_calendar->maximumDate();
}

void DatePickerView::pick(const QDate &date)
{
    m_calendar->setSelectedDate(date);
}

void DatePickerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_calendar->setGeometry(rect());
}
