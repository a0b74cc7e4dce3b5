#pragma once

#include "shell/account/profileform.h"
#include "shell/account/regionchoice.h"
#include "shell/client/replyvalue.h"
#include "shell/ui/fqbaseviewcontroller.h"
#include "platform/ui/shownlabel.h"

#include <QImage>
#include <QPointer>

class DatePickerView;
class DragScrollView;
class InputViewHost;
class PickerWheels;
class QLabel;
class QLineEdit;
class QPushButton;
class SwitchButton;

/// The profile editor: avatar, nickname, sex, height, weight, birthday, home city
/// and the "isrname" switch, with name, organisation and group shown read-only.
/// Saving sends "update_userInfo" as one multipart request with the new avatar.
class PersonInfoViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PersonInfoViewController)
public:
    explicit PersonInfoViewController(QWidget *parent = nullptr);
    ~PersonInfoViewController() override;

    void changeHeaderView();
    void changeSex();
    /// The date picker; installed only when @p fromButton.
    void changeBirthday(bool fromButton);
    /// The province and city picker; installed only when @p fromButton.
    void changeAddress(bool fromButton);
    void goBack();
    void onSaveInfo();
    /// A new avatar from the image picker (already square).
    void takeAvatar(const QImage &edited);

    bool isChangePhoto() const { return m_isChangePhoto; }
    bool isNeedShowToast() const { return m_isNeedShowToast; }
    int sexTag() const { return m_sexTag; }
    qint64 cityCode() const { return m_region.cityCode; }
    QString birthday() const { return m_birthday; }
    PickerWheels *addressPicker() const;
    DatePickerView *datePicker() const;
    QWidget *sexChooser() const { return m_sexChooser; }
    QImage avatar() const { return m_avatar; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm(QWidget *content);
    void initUserInfo();
    void initHeaderView();
    void initAreaList();
    void updateLabelColor();
    void updateHeightWightLabelShow();
    void textFieldDidChange();
    void showUnit(QLineEdit *field, bool editing);
    void addressWheelSelected(int row, int component);
    /// Keeps @p row in sight above @p host's panel, which has come up over the form.
    void keepAbovePanel(const QWidget *row, const InputViewHost *host);
    /// The panels have gone: the form takes its own length again.
    void panelsGone();
    void chooseSex(int tag);
    void confirmSex();
    /// What the form holds now, as the save and the leave check read it.
    ProfileForm::Values formValues() const;
    void saveReplied(const ReplyValue &reply);
    void presentLogin();
    void popSelf();

    DragScrollView *m_scrollView;
    QWidget *m_content;
    QLabel *m_headerView;
    QLabel *m_headerLabel;
    ShownLabel *m_name;
    ShownLabel *m_company;
    ShownLabel *m_department;
    QLineEdit *m_nicknameField;
    QLineEdit *m_sexField;
    QLineEdit *m_heightField;
    QLineEdit *m_weightField;
    QLabel *m_heightCM;
    QLabel *m_weightKg;
    QLabel *m_heightLabel;
    QLabel *m_weightLabel;
    QLineEdit *m_birthdayField;
    ShownLabel *m_birthdayLabel;
    QLineEdit *m_address;
    QLabel *m_addressLabel;
    SwitchButton *m_isrname;
    QPushButton *m_saveButton;
    InputViewHost *m_birthdayHost;
    InputViewHost *m_addressHost;
    QPushButton *m_birthdayRow = nullptr;
    QPushButton *m_addressRow = nullptr;
    // The form's length while no panel is up (it takes room for one while one is).
    qreal m_formLength = 0;
    bool m_roomForPanel = false;
    QPointer<DatePickerView> m_datePicker;
    QPointer<PickerWheels> m_addressPicker;
    QPointer<QWidget> m_sexChooser;
    QPushButton *m_man = nullptr;
    QPushButton *m_women = nullptr;

    // The member's nickname as stored, and as the field showed it (cut when long).
    QString m_storedNickname;
    QString m_shownNickname;
    RegionChoice m_region;
    QString m_birthday;
    QImage m_avatar;
    int m_sexTag = 0;
    bool m_isChangePhoto = false;
    bool m_isNeedShowToast = true;
    bool m_saving = false;
};
