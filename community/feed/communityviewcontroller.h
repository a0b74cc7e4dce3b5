#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

/// The community tab's root. Here only what the shell relies on: a double tap
/// on its tab starts a pull-down refresh of the feed, and a login reloads it.
class CommunityViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommunityViewController)
public:
    explicit CommunityViewController(QWidget *parent = nullptr);
    ~CommunityViewController() override;

    /// The observer of "notification_refresh_forum".
    void doubleClickedHandle();

Q_SIGNALS:
    /// The feed's pull-down refresh is to start.
    void refreshRequested();
    /// A login happened; the feed is to be loaded for the new member.
    void reloadRequested();
};
