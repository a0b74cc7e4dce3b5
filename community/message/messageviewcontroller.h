#pragma once

#include "platform/ui/weakdelegate.h"
#include "shell/ui/fqbaseviewcontroller.h"

class QButtonGroup;

/// Told when the message centre goes away: the sum of the three unread counts.
class MessageViewControllerDelegate
{
public:
    virtual ~MessageViewControllerDelegate() = default;
    virtual void finishReadWithUnReadMessage(int count) = 0;
};

/// The message centre with its three kinds: system messages, comments and likes.
/// Here only what the shell relies on: which kind it opens on.
class MessageViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageViewController)
public:
    enum Kind { System = 0, Comments = 1, Praise = 2 };

    explicit MessageViewController(QWidget *parent = nullptr);
    ~MessageViewController() override;

    /// 1 opens on the system messages, 2 on the comments; other values leave the choice alone.
    void setJumpType(int jumpType);
    int jumpType() const { return m_jumpType; }
    /// The kind shown now.
    Kind selectedKind() const { return m_kind; }

    void setDelegate(MessageViewControllerDelegate *delegate) { m_delegate = delegate; }

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    void select(Kind kind);

    int m_jumpType = 0;
    Kind m_kind = System;
    QButtonGroup *m_tabs = nullptr;
    WeakDelegate<MessageViewControllerDelegate> m_delegate;
};
