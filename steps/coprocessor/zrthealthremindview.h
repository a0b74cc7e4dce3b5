#pragma once

#include "platform/ui/weakdelegate.h"

#include <QWidget>

/// Told of the reminder's two buttons.
class ZRTHealthRemindViewDelegate
{
public:
    virtual ~ZRTHealthRemindViewDelegate() = default;
    virtual void finishHealthGoSetBtnClicked() {}
    virtual void finishHealthIgnoreBtnClicked() {}
};

/// The reminder shown over the key window when the motion coprocessor refuses to answer:
/// motion access is off. Each show adds one more; dissmiss() removes them all.
class ZRTHealthRemindView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZRTHealthRemindView)
public:
    ~ZRTHealthRemindView() override;

    /// Only type 0 shows anything; nullptr when nothing was shown (another type, no window).
    static ZRTHealthRemindView *showWithType(int type, ZRTHealthRemindViewDelegate *delegate);
    /// Removes every reminder from the key window.
    static void dissmiss();
    /// The reminders on the key window.
    static QList<ZRTHealthRemindView *> onKeyWindow();

    /// The settings button: every reminder goes, then the delegate is told.
    void goSetBtnClicked();
    /// The ignore button: the delegate is told; the reminder stays until the delegate removes it.
    void ignoreBtnClicked();

private:
    ZRTHealthRemindView();

    WeakDelegate<ZRTHealthRemindViewDelegate> m_delegate;
};
