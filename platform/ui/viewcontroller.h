#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class NavigationController;
class QStackedWidget;
class TabBarController;
class Window;

/// A screen: a QWidget with the phone's view lifecycle.
///
/// viewDidLoad() runs once, lazily, before the first appearance (or on
/// loadViewIfNeeded()). The will/did appear and disappear hooks are driven by
/// the containers (Window, NavigationController, TabBarController) and by
/// modal presentation; each transition is reported once, so a screen never
/// sees two appears in a row.
class ViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ViewController)
public:
    using Completion = std::function<void()>;
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    explicit ViewController(QWidget *parent = nullptr);
    ~ViewController() override;

    void loadViewIfNeeded();
    bool isViewLoaded() const { return m_loaded; }

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    /// The container that holds this screen (navigation or tab bar controller), if any.
    ViewController *parentViewController() const { return m_parentViewController; }
    /// The nearest navigation controller among this screen's containers.
    NavigationController *navigationController() const;
    /// The nearest tab bar controller among this screen's containers.
    TabBarController *tabBarController() const;

    /// Presents @p vc modally over the whole window. Refused (false, and
    /// @p completion is not called) when this screen's presentation root
    /// already presents one, when @p vc is already shown somewhere, or when
    /// this screen is not in a Window. The window owns @p vc from here.
    bool presentViewController(ViewController *vc, bool animated, Completion completion = {});
    /// Dismisses the screen this one presents or, when it presents none, the
    /// presentation this screen belongs to. The dismissed screen is deleted later.
    void dismissViewController(bool animated, Completion completion = {});
    ViewController *presentedViewController() const;
    ViewController *presentingViewController() const;

    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBarWhenPushed; }
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBarWhenPushed = hides; }

    Appearance appearance() const { return m_appearance; }
    /// True between viewDidAppear and viewWillDisappear.
    bool isAppeared() const { return m_appearance == Appearance::Appeared; }

    /// Container side of the lifecycle: starts an appearance (or disappearance)
    /// and forwards it to the visible children. Repeated calls are ignored.
    void beginAppearanceTransition(bool appearing, bool animated);
    /// Finishes the transition begun last.
    void endAppearanceTransition();

Q_SIGNALS:
    void titleChanged(const QString &title);

protected:
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated) }

    /// The children that share this container's appearance (the top of a
    /// navigation stack, the selected tab).
    virtual QList<ViewController *> appearanceChildren() const { return {}; }

    /// Containers adopt and release their children with these; a released
    /// child is hidden and deleted later.
    void adoptChild(ViewController *child);
    static void releaseChild(ViewController *child);
    /// Adopts the screens of @p wanted not yet in @p current into @p host and
    /// returns the new list (nulls, repeats and screens held elsewhere left out).
    QList<ViewController *> adoptChildren(const QList<ViewController *> &current,
                                          const QList<ViewController *> &wanted, QStackedWidget *host);
    /// Releases the screens of @p old that are not in @p kept.
    static void releaseChildren(const QList<ViewController *> &old, const QList<ViewController *> &kept,
                                QStackedWidget *host);
    /// Replaces the visible child @p from by @p to (either may be null), giving
    /// both the appearance calls that this container's own state calls for;
    /// @p swap changes what is shown.
    void transitionChild(ViewController *from, ViewController *to, bool animated,
                         const std::function<void()> &swap);

private:
    friend class Window;
    ViewController *presentationRoot();
    Window *hostWindow() const;

    QString m_title;
    ViewController *m_parentViewController = nullptr;
    QPointer<ViewController> m_presented;
    QPointer<ViewController> m_presenting;
    Appearance m_appearance = Appearance::Disappeared;
    bool m_loaded = false;
    bool m_hidesBottomBarWhenPushed = false;
    bool m_transitionAnimated = false;
};
