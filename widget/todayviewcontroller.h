#pragma once

#include <QDate>
#include <QDateTime>
#include <QWidget>

#include <functional>

class HostAppOpener;
class QLabel;
class SharedSettings;
class TodayPedometer;

/// The Today widget: today's step count with the unit beside it, in a 320 × 87 window.
/// The count is the app's "MyNumberKey" from the shared settings, or, when the member's
/// step source ("deviceType") is the phone and the phone can count steps, the phone's own
/// count since local midnight, asked each time the widget comes on screen. While nobody is
/// signed in it shows "--". A tap opens the app's home page.
class TodayViewController final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayViewController)
public:
    using Now = std::function<QDateTime()>;
    enum class UpdateResult { NewData, NoData, Failed };

    static constexpr int kWidth = 320;
    static constexpr int kHeight = 87;
    static constexpr int kNumberFontSize = 46;
    static constexpr double kNumberHeight = 49;

    /// @p now gives the current local moment (the system clock when empty).
    TodayViewController(SharedSettings *settings, TodayPedometer *pedometer, HostAppOpener *opener, Now now = {},
                        QWidget *parent = nullptr);
    ~TodayViewController() override;

    static QString hostAppUrl();

    /// The system's update request: answered at once with new data; nothing else.
    void widgetPerformUpdate(const std::function<void(UpdateResult)> &completion);
    /// Shows "MyNumberKey" as it stands, 0 included, unless the phone counts the member's steps.
    void updateNumberLabelText();
    /// Resets the number, or asks the phone for today's steps.
    void updateHealthKitData();
    /// Shows the phone's count @p text when it is worth showing (a 0 only in place of another
    /// day's or another source's count).
    void updateStepLabel(const QString &text);
    void openHostApp();

    /// The width of @p text in the system font of @p fontSize within 320 × @p height.
    static double getWidthWithText(const QString &text, int fontSize, double height);
    /// Local midnight of the day of now plus @p offset seconds.
    QDateTime getStartDateWithTime(double offset) const;
    /// Local midnight of @p date's day.
    static QDateTime zeroDate(const QDateTime &date);

    QLabel *numLabel() const { return m_numLabel; }
    QLabel *stepStr() const { return m_stepStr; }

protected:
    void showEvent(QShowEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    /// Sets the number and moves the unit right behind it.
    void showNumber(const QString &text);
    /// "--": nobody is signed in, so there is no one's count to show.
    void showNoMember();
    qint64 stepSource() const;
    bool phoneCountsSteps() const;

    SharedSettings *m_settings;
    TodayPedometer *m_pedometer;
    HostAppOpener *m_opener;
    Now m_now;
    QLabel *m_numLabel;
    QLabel *m_stepStr;
    /// The local day on which the shown number was last shown or confirmed.
    QDate m_shownDay;
    /// The step source ("deviceType") the shown number was shown for; 0 for none.
    qint64 m_shownSource = 0;
};
