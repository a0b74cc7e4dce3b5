#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

/// A member's personal page: their figures, 7-day chart and posts. Opened with plain construction, then setUserID() before the push.
class PersonalNoveltyViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PersonalNoveltyViewController)
public:
    explicit PersonalNoveltyViewController(QWidget *parent = nullptr);
    ~PersonalNoveltyViewController() override;

    int userID() const { return m_userID; }
    void setUserID(int userID) { m_userID = userID; }

protected:
    void viewDidLoad() override;

private:
    int m_userID = 0;
};
