#pragma once

#include "platform/ui/weakdelegate.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QLabel;
class GWTabBar;

/// One image button of the tab bar; its selected image is the same name with
/// "_s" before the extension. It reports on touch down, not on release.
class GWTab final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GWTab)
public:
    explicit GWTab(QWidget *parent = nullptr);
    void initWithIconImageName(const QString &imageName);
    QString imageName() const { return m_imageName; }
    QString selectedImageName() const;

Q_SIGNALS:
    /// A touch went down on the tab.
    void touchedDown();
    /// Two taps in a row.
    void doubleTapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QString m_imageName;
};

/// Told of a touched tab.
class GWTabBarDelegate
{
public:
    virtual ~GWTabBarDelegate() = default;
    virtual void tabBarDidSelectTabAtIndex(GWTabBar *tabBar, int index) = 0;
};

/// The bar of image tabs: a background image, the tabs centred in equal
/// parts of the width, a line along the top and an optional highlight that
/// moves under the chosen tab.
class GWTabBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GWTabBar)
public:
    static constexpr int kHeight = 50;
    static constexpr int kTabWidth = 80;

    explicit GWTabBar(QWidget *parent = nullptr);

    void setTabs(const QList<GWTab *> &tabs);
    QList<GWTab *> tabs() const { return m_tabs; }
    GWTab *selectedTab() const { return m_selectedTab; }
    void setSelectedTab(GWTab *tab, bool animated = true);
    void tabSelected(GWTab *tab);
    void highlightBackgroundAnimated(bool animated);
    QLabel *highlightView() const { return m_highlightView; }
    void setDelegate(GWTabBarDelegate *delegate) { m_delegate = delegate; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutTabs();

    QList<GWTab *> m_tabs;
    GWTab *m_selectedTab = nullptr;
    QLabel *m_background = nullptr;
    QLabel *m_highlightView = nullptr;
    QLabel *m_topLine = nullptr;
    WeakDelegate<GWTabBarDelegate> m_delegate;
};
