#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

#include <QJsonArray>

class QListWidget;

/// The competitions tab's root. Here only what the shell relies on: after a
/// login it drops its list and loads it again.
class CompetitionsViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompetitionsViewController)
public:
    explicit CompetitionsViewController(QWidget *parent = nullptr);
    ~CompetitionsViewController() override;

    QJsonArray competitions() const { return m_competitions; }
    void setCompetitions(const QJsonArray &competitions);

Q_SIGNALS:
    /// The list is to be loaded from the service.
    void loadRequested();

protected:
    void viewDidLoad() override;

private:
    void loginSuccess();
    void reloadTable();

    QJsonArray m_competitions;
    QListWidget *m_table = nullptr;
};
