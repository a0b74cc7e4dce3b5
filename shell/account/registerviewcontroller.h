#pragma once

#include "shell/account/regionchoice.h"
#include "shell/ui/fqbaseviewcontroller.h"
#include "shell/ui/myalertview.h"

class InputViewHost;
class PickerWheels;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

/// The organisation application: the organisation's full name, its region (province
/// and city from the lists that ship with the app), a contact person and phone, sent
/// with "company_entry". Presented by the login screen; nobody needs to be signed in.
class RegisterViewController final : public FQBaseViewController, public MyAlertVideDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterViewController)
public:
    explicit RegisterViewController(QWidget *parent = nullptr);
    ~RegisterViewController() override;

    void commitGovermentInfo();
    /// Opens the region chooser; it is installed only when @p fromButton.
    void changearea(bool fromButton);
    void doneClicked();
    void goBack();
    void myAlertView(MyAlertView *alertView, int buttonIndex) override;

    bool isCommit() const { return m_isCommit; }
    const RegionChoice &region() const { return m_region; }
    PickerWheels *picker() const { return m_picker; }
    InputViewHost *inputHost() const { return m_host; }

protected:
    void viewDidLoad() override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void initAreaList();
    void initInputImageView();
    void showInputImageView(bool show);
    void controlSwitchAction();
    void uploadGovermentInfo();
    void wheelSelected(int row, int component);

    QLineEdit *m_govermentname;
    QLineEdit *m_area;
    QLineEdit *m_contactName;
    QLineEdit *m_phone;
    QLabel *m_goverImage;
    QLabel *m_areaImage;
    QLabel *m_contactImage;
    QLabel *m_phoneImage;
    QTextEdit *m_textView;
    QPushButton *m_areaButton;
    QPushButton *m_commitButton;
    InputViewHost *m_host;
    PickerWheels *m_picker = nullptr;
    RegionChoice m_region;
    bool m_isCommit = false;
};
