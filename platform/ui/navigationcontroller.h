#pragma once

#include "viewcontroller.h"

#include <QList>

class QLabel;
class QStackedWidget;
class QToolButton;

/// A stack of screens with an optional bar (a back button and the top
/// screen's title). Only the top screen is shown; popped screens are deleted later.
class NavigationController : public ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NavigationController)
public:
    enum class Bar { Shown, Hidden };
    /// @p bar Hidden: the bar is not even built until it is first shown (a stack that never
    /// shows it, as each tab's, makes no widgets for it on the way to the first frame).
    explicit NavigationController(ViewController *rootViewController = nullptr, QWidget *parent = nullptr,
                                  Bar bar = Bar::Shown);
    ~NavigationController() override;

    void pushViewController(ViewController *vc, bool animated);
    /// Pops the top screen (never the root); returns it, or null when only the root is left.
    ViewController *popViewController(bool animated);
    /// Pops every screen above the root; returns them, bottom first.
    QList<ViewController *> popToRootViewController(bool animated);
    /// Pops every screen above @p vc; nothing when @p vc is not in the stack.
    QList<ViewController *> popToViewController(ViewController *vc, bool animated);
    /// Replaces the whole stack; screens not in @p vcs are deleted later.
    void setViewControllers(const QList<ViewController *> &vcs, bool animated = false);

    QList<ViewController *> viewControllers() const { return m_stack; }
    ViewController *topViewController() const { return m_stack.isEmpty() ? nullptr : m_stack.last(); }
    /// The screen the user sees: a screen presented over the top one, or the top one.
    ViewController *visibleViewController() const;

    bool isNavigationBarHidden() const;
    void setNavigationBarHidden(bool hidden, bool animated = false);
    /// Null while a bar made hidden has never been shown.
    QWidget *navigationBar() const;

Q_SIGNALS:
    /// The stack changed (push, pop or replacement).
    void viewControllersChanged();

protected:
    QList<ViewController *> appearanceChildren() const override;

private:
    void show(ViewController *vc);
    void buildBar();
    void updateBar();
    QList<ViewController *> popTo(int index, bool animated);

    QList<ViewController *> m_stack;
    QWidget *m_bar = nullptr;
    QToolButton *m_backButton = nullptr;
    QWidget *m_balance = nullptr; // the back button's width on the title's other side
    QLabel *m_titleLabel = nullptr;
    QStackedWidget *m_content = nullptr;
    QMetaObject::Connection m_titleConnection;
};
