#pragma once

#include <QDate>
#include <QWidget>

class QCalendarWidget;

/// A date picker in date mode whose latest date is today on the device's clock.
class DatePickerView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DatePickerView)
public:
    explicit DatePickerView(QWidget *parent = nullptr);
    ~DatePickerView() override;

    QDate date() const;
    QDate maximumDate() const;
    /// Picks @p date as the member would (a date after the latest one is held at it).
    void pick(const QDate &date);
    QCalendarWidget *calendar() const { return m_calendar; }

Q_SIGNALS:
    /// Every change of the picked date.
    void valueChanged(const QDate &date);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCalendarWidget *m_calendar;
};
