#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

class QLineEdit;
class QPushButton;

/// A signed-in member changes the password: the current one (tested on the phone
/// against the remembered one) and the new one twice, sent with "modify_password".
class ChangePasswordViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChangePasswordViewController)
public:
    explicit ChangePasswordViewController(QWidget *parent = nullptr);
    ~ChangePasswordViewController() override;

    void saveBtnClicked();
    void fogetPsdBtnClicked();
    void backBtnClicked() { backAction(); }
    /// The eye button of field @p index (0 current, 1 new, 2 repetition).
    void lookBtnClicked(int index);

    bool lookFlag(int index) const { return m_look[index]; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLineEdit *m_fields[3];
    QPushButton *m_eyes[3];
    bool m_look[3] = {true, true, true};
    QPushButton *m_saveBtn;
};
