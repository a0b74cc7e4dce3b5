#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

class QLabel;

/// The number is bound: it is shown masked and stored in the member record; the
/// button returns to the account and security screen.
class BundlingSunccessViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BundlingSunccessViewController)
public:
    explicit BundlingSunccessViewController(const QString &phone, QWidget *parent = nullptr);
    ~BundlingSunccessViewController() override;

    void makeSureBtnClicked();
    QString phone() const { return m_phone; }

protected:
    void viewDidLoad() override;

private:
    QString m_phone;
    QLabel *m_phoneLabel;
};
