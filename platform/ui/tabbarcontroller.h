#pragma once

#include "viewcontroller.h"

#include <QList>

class QStackedWidget;

/// A container of screens of which one, the selected one, is shown, with a
/// bar widget (given by the subclass) over the bottom of the content. The bar
/// hides itself while the selected navigation stack holds a screen pushed with
/// hidesBottomBarWhenPushed, or while setTabBarHidden(true) says so.
class TabBarController : public ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabBarController)
public:
    explicit TabBarController(QWidget *parent = nullptr);
    ~TabBarController() override;

    /// Takes the screens (earlier ones not in the list are deleted later) and selects index 0.
    void setViewControllers(const QList<ViewController *> &vcs);
    QList<ViewController *> viewControllers() const { return m_viewControllers; }

    /// The index of the selected screen, -1 when there is none.
    int selectedIndex() const;
    /// Ignores an index outside the screens.
    void setSelectedIndex(int index);
    ViewController *selectedViewController() const { return m_selected; }
    void setSelectedViewController(ViewController *vc);

    QWidget *tabBarWidget() const { return m_bar; }
    bool isTabBarHidden() const;
    void setTabBarHidden(bool hidden);

    /// How many pixels at the bottom of @p view the shown bar of the nearest tab bar
    /// controller around it covers: 0 when the bar is hidden or ends above the view.
    static int coveredBottom(const QWidget *view);

Q_SIGNALS:
    void selectedIndexChanged(int index);

protected:
    /// Puts @p bar (owned from here) over the bottom @p height pixels of the content.
    void setTabBarWidget(QWidget *bar, int height);
    QList<ViewController *> appearanceChildren() const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutBar();
    void updateBarVisibility();

    QList<ViewController *> m_viewControllers;
    ViewController *m_selected = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_bar = nullptr;
    int m_barHeight = 0;
    bool m_barHiddenByCaller = false;
};
