#pragma once

#include "platform/ui/weakdelegate.h"

#include <QWidget>

class MyAlertView;
class Window;

/// Told of the right-hand (or only) button of a confirmation box, as index 1.
class MyAlertVideDelegate
{
public:
    virtual ~MyAlertVideDelegate() = default;
    virtual void myAlertView(MyAlertView *alertView, int clickedButtonAtIndex)
    {
        Q_UNUSED(alertView)
        Q_UNUSED(clickedButtonAtIndex)
    }
};

/// The app's own box on the window: a searching box with a spinner that stays
/// until hideLoadingView(), or a confirmation box with one or two buttons.
class MyAlertView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyAlertView)
public:
    /// The tag of the dimming layer of either form; the searching box is found by it.
    static constexpr int kTag = 12345678;
    static const QString &defaultMessage();

    ~MyAlertView() override;

    /// Adds a searching box to the window (each call adds one).
    static void showLoadingViewWithMessage(const QString &message);
    /// Removes the first searching box of the window, and only that one.
    static void hideLoadingView();
    /// Shows a confirmation box. With @p otherButtonTitle the left button bears
    /// @p cancelButtonTitle and only closes; the right one reports index 1. Without
    /// it a single button bears @p cancelButtonTitle and reports index 1.
    /// @p delegate is held weakly: a delegate that is also a QObject is not told once it is gone.
    static MyAlertView *showWithMessage(const QString &message, MyAlertVideDelegate *delegate,
                                        const QString &cancelButtonTitle, const QString &otherButtonTitle = {});

    /// The boxes on @p window (the key window when null): searching and confirmation ones.
    static QList<MyAlertView *> onWindow(Window *window = nullptr);
    bool isSearching() const { return m_searching; }
    QString message() const;
    int tag() const { return m_tag; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    MyAlertView(const QString &message, bool searching);
    void addButton(const QString &title, int tag, const QRect &frame, bool filled);
    void onLeftOrRightButtonSelected(int tag);

    QWidget *m_box = nullptr;
    bool m_searching = false;
    int m_tag = 0;
    qreal m_dim = 0.4;
    WeakDelegate<MyAlertVideDelegate> m_delegate;
};
