#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QWidget>

class PickerWheels;

/// A date picker of turning wheels, titled in Chinese. In date mode (the default) a year,
/// a month and a day wheel, whose latest date is today on the device's clock; in time
/// mode an hour and a minute wheel; in date-and-time mode all five. The hour and minute wheels
/// roll round (00 follows 23 and 59); the date wheels stop at their ends. A date is always held
/// inside the picker's range: turning the month of a 31st to a shorter month takes its
/// last day, and the wheels never offer a day past the latest one.
class DatePickerView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DatePickerView)
public:
    enum class Mode { Date, Time, DateAndTime };
    enum class Part { Year, Month, Day, Hour, Minute };

    explicit DatePickerView(QWidget *parent = nullptr);
    explicit DatePickerView(Mode mode, QWidget *parent = nullptr);
    ~DatePickerView() override;

    Mode mode() const { return m_mode; }
    /// The wheel that turns @p part (-1 when the mode has none).
    int component(Part part) const;
    PickerWheels *wheels() const { return m_wheels; }

    /// The picked date (today in time mode).
    QDate date() const;
    QDate minimumDate() const { return m_minimum; }
    QDate maximumDate() const { return m_maximum; }
    /// Sets the dates the wheels offer; the picked date is held inside them.
    void setDateRange(const QDate &minimum, const QDate &maximum);
    /// Sets the wheels to @p date without telling anyone (where the picker starts).
    void setDate(const QDate &date);
    /// Picks @p date as the member would (a date outside the range is held at its end).
    void pick(const QDate &date);

    /// The wheels' time (whole minutes; midnight in date mode).
    QTime time() const;
    /// Sets the wheels without telling anyone (where the picker starts).
    void setTime(const QTime &time);
    /// Moves the wheels to @p time as the member would.
    void pickTime(const QTime &time);

    QDateTime dateTime() const;
    /// Sets the date and time wheels without telling anyone.
    void setDateTime(const QDateTime &moment);

Q_SIGNALS:
    /// Every change of the picked date.
    void valueChanged(const QDate &date);
    /// Every change the member makes, of the date or of the time.
    void dateTimeChanged(const QDateTime &dateTime);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool hasDate() const { return m_mode != Mode::Time; }
    bool hasTime() const { return m_mode != Mode::Date; }
    int rowCount(int component) const;
    QString title(int row, int component) const;
    int firstMonth(int year) const;
    int lastMonth(int year) const;
    int firstDay(int year, int month) const;
    int lastDay(int year, int month) const;
    /// Holds @p year, @p month and @p day inside the range and makes them the picked date.
    void hold(int year, int month, int day);
    /// Brings the date wheels to the picked date, quietly.
    void showDate();
    void wheelTurned(int row, int component);

    Mode m_mode;
    PickerWheels *m_wheels = nullptr;
    QDate m_minimum;
    QDate m_maximum;
    int m_year = 0;
    int m_month = 1;
    int m_day = 1;
};
