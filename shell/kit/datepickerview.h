#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QWidget>

class PickerWheels;
class QCalendarWidget;

/// A date picker. In date mode (the default) a calendar whose latest date is today on
/// the device's clock; in time mode an hour wheel and a minute wheel; in date-and-time
/// mode the calendar above the two wheels.
class DatePickerView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DatePickerView)
public:
    enum class Mode { Date, Time, DateAndTime };

    explicit DatePickerView(QWidget *parent = nullptr);
    explicit DatePickerView(Mode mode, QWidget *parent = nullptr);
    ~DatePickerView() override;

    Mode mode() const { return m_mode; }
    QDate date() const;
    QDate maximumDate() const;
    /// Picks @p date as the member would (a date after the latest one is held at it).
    void pick(const QDate &date);
    /// The wheels' time (whole minutes; midnight in date mode).
    QTime time() const;
    QDateTime dateTime() const;
    /// Sets the wheels without telling anyone (where the picker starts).
    void setTime(const QTime &time);
    /// Moves the wheels to @p time as the member would.
    void pickTime(const QTime &time);
    QCalendarWidget *calendar() const { return m_calendar; }
    PickerWheels *wheels() const { return m_wheels; }

Q_SIGNALS:
    /// Every change of the picked date.
    void valueChanged(const QDate &date);
    /// Every change the member makes, of the date or of a wheel.
    void dateTimeChanged(const QDateTime &dateTime);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Mode m_mode;
    QCalendarWidget *m_calendar = nullptr;
    PickerWheels *m_wheels = nullptr;
};
