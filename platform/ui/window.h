#pragma once

#include <QList>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

#include "viewcontroller.h"

/// The app's phone-sized main window: a root screen, the screens presented
/// over it, and an overlay layer above both.
///
/// The logical screen size comes from the "ui/screenSize" setting of the
/// build configuration ("375x667" when unset), so 320x480 and 320x568 layouts
/// can be tried. Overlays added with addOverlay() stay above every screen,
/// presented ones included, until they close or are deleted themselves.
class Window final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Window)
public:
    explicit Window(QWidget *parent = nullptr);
    ~Window() override;

    /// The window made key last (null when none is alive).
    static Window *keyWindow();
    /// Makes this the key window and shows it; the top screen appears.
    void makeKeyAndVisible();

    /// The configured logical screen size.
    static QSize logicalScreenSize();
    /// The key window's screen size, or the configured one when there is no key window.
    static QSize mainScreenSize();
    /// Resizes the window (and its screens) to @p size.
    void setScreenSize(const QSize &size);
    QSize screenSize() const { return m_screenSize; }

    /// Takes @p vc as the root screen; the previous root is deleted later.
    void setRootViewController(ViewController *vc);
    ViewController *rootViewController() const { return m_root; }
    /// The screen on top: the last presented one, or the root.
    ViewController *topViewController() const;

    enum class OverlayGeometry { FillWindow, Keep };
    /// Puts @p overlay (owned by the window from here) above everything.
    void addOverlay(QWidget *overlay, OverlayGeometry geometry = OverlayGeometry::FillWindow);
    /// Takes @p overlay off its window at once (so window searches no longer
    /// find it) and deletes it later.
    static void removeOverlay(QWidget *overlay);
    /// The overlays still alive, bottom first.
    QList<QWidget *> overlays() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class ViewController;
    bool holds(ViewController *vc) const;
    void present(ViewController *presenter, ViewController *vc, bool animated, std::function<void()> completion);
    void dismiss(ViewController *target, bool animated, std::function<void()> completion);
    void forgetPresentation(ViewController *vc);
    void raiseOverlays();
    void relayout();

    QPointer<ViewController> m_root;
    QList<QPointer<ViewController>> m_presented;
    QList<QPointer<QWidget>> m_overlays;
    QList<QPointer<QWidget>> m_filling;
    QSize m_screenSize;
};
