#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

class QLineEdit;
class QPushButton;

/// The second step of a forgotten password: the new password twice, set with
/// "reset_password" for the verified address and code.
class SetNewPsdViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SetNewPsdViewController)
public:
    SetNewPsdViewController(const QString &type, const QString &token, const QString &phoneOrEmail,
                            QWidget *parent = nullptr);
    ~SetNewPsdViewController() override;

    void saveBtnClicked();
    void backBtnClicked() { backAction(); }

    QString type() const { return m_type; }
    QString token() const { return m_token; }
    QString phoneOrEmail() const { return m_phoneOrEmail; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_type;
    QString m_token;
    QString m_phoneOrEmail;
    QLineEdit *m_psdTextField;
    QLineEdit *m_againPsdTextField;
    QPushButton *m_saveBtn;
};
