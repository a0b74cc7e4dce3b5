#pragma once

#include "platform/ui/viewcontroller.h"

class DatePickerView;
class InputViewHost;
class QLabel;
class QLineEdit;
class QPushButton;
class SwitchButton;

/// The push notification settings: whether the app holds a push token, the switches
/// for system and comment pushes, and quiet hours with a begin and an end time picked
/// on a time picker. Every change is stored at once, so what shows is what is stored;
/// the push hand-off reads the same keys. A plain screen: no status strip and no
/// page-view analytics of the app's base screen.
class NotificationViewController final : public ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationViewController)
public:
    explicit NotificationViewController(QWidget *parent = nullptr);
    ~NotificationViewController() override;

    SwitchButton *isSystemModelSwitch() const { return m_isSystemModelSwitch; }
    SwitchButton *isCommentModelSwitch() const { return m_isCommentModelSwitch; }
    SwitchButton *isRestModelSwitch() const { return m_isRestModelSwitch; }
    QLabel *showToastLabel() const { return m_showToastLabel; }
    QWidget *isRestView() const { return m_isRestView; }
    QLineEdit *beginTime() const { return m_beginTime; }
    QLineEdit *endTime() const { return m_endTime; }
    QLabel *isOpenNotificationLabel() const { return m_isOpenNotificationLabel; }
    InputViewHost *inputHost() const { return m_host; }
    /// The time picker while a time is edited; nullptr before.
    DatePickerView *datePicker() const;
    int datePickerType() const { return m_datePickerType; }

    /// A tap on the begin or the end time row.
    void showBeginTime();
    void showEndTime();
    /// Ends editing (the Done button, a tap on the screen); writes nothing.
    void doneClicked();
    /// The back button: pops the screen when it is in a navigation controller.
    void goBack();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void initSwitchControl();
    void initView();
    void initRestSwitchView();
    void updateRestSwitchView();
    void controlSwitchAction(SwitchButton *sender);
    void showDatePickerView(QLineEdit *field);
    /// How far the rows move up while a picker is up for the row @p edited.
    int shiftAbovePanel(const QWidget *edited) const;
    void pickerValueChanged();
    void updateNotificationRemoteTime(int type);
    void layoutRows();

    SwitchButton *m_isSystemModelSwitch = nullptr;
    SwitchButton *m_isCommentModelSwitch = nullptr;
    SwitchButton *m_isRestModelSwitch = nullptr;
    QLabel *m_showToastLabel = nullptr;
    QWidget *m_isRestView = nullptr;
    QLineEdit *m_beginTime = nullptr;
    QLineEdit *m_endTime = nullptr;
    QPushButton *m_beginRow = nullptr;
    QPushButton *m_endRow = nullptr;
    int m_datePickerType = 0;
    QLabel *m_isOpenNotificationLabel = nullptr;
    // The rows, in a view that moves up by m_rowsShift inside a clip under the header.
    QWidget *m_rowsClip = nullptr;
    QWidget *m_rowsView = nullptr;
    int m_rowsShift = 0;
    QList<QWidget *> m_rows;
    InputViewHost *m_host = nullptr;
};
