/*
 * Builds a reminder panel with two buttons and finds the shown ones again through the window's
 * children, with no list of its own. showWithType() creates a view and hands it to the key window,
 * onKeyWindow() looks such views up by type, and dissmiss() removes what that finds. The buttons
 * differ in who clears the screen: one removes the views before it tells the delegate, the other
 * leaves the removal to the delegate.
 */
#include "zrthealthremindview.h"

#include "platform/ui/window.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ZRTHealthRemindView::ZRTHealthRemindView()
{
    setObjectName(QStringLiteral("ZRTHealthRemindView"));
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("healthBgContentView"));
    panel->setStyleSheet(QStringLiteral("#healthBgContentView { background: white; border-radius: 8px; }"));
    panel->setFixedWidth(260);
    auto *title = new ShownLabel(QStringLiteral("无法读取步数"), panel);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *text = new ShownLabel(QStringLiteral("请在系统设置中允许本应用读取“运动与健身”数据，以便记录您每天的步数。"), panel);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    auto *goSet = new QPushButton(QStringLiteral("去设置"), panel);
    goSet->setObjectName(QStringLiteral("goSetButton"));
    auto *ignore = new QPushButton(QStringLiteral("忽略"), panel);
    ignore->setObjectName(QStringLiteral("ignoreButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ignore);
    buttons->addWidget(goSet);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(title);
    panelLayout->addWidget(text);
    panelLayout->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(panel, 0, Qt::AlignHCenter);
    layout->addStretch();
    connect(goSet, &QPushButton::clicked, this, &ZRTHealthRemindView::goSetBtnClicked);
    connect(ignore, &QPushButton::clicked, this, &ZRTHealthRemindView::ignoreBtnClicked);
}

ZRTHealthRemindView::~ZRTHealthRemindView() = default;

ZRTHealthRemindView *ZRTHealthRemindView::showWithType(int type, ZRTHealthRemindViewDelegate *delegate)
{
    Window *window = Window::keyWindow();
    // Both refusals come before the allocation, so there is no view to clean up on this path.
    if (type != 0 || !window)
        return nullptr;
    auto *view = new ZRTHealthRemindView;
    view->m_delegate.set(delegate);
    window->addOverlay(view);
    view->show();
    return view;
}

QList<ZRTHealthRemindView *> ZRTHealthRemindView::onKeyWindow()
{
    QList<ZRTHealthRemindView *> views;
    if (Window *window = Window::keyWindow()) {
        // Direct children only: a removed reminder leaves the window at once.
        views = window->findChildren<ZRTHealthRemindView *>(Qt::FindDirectChildrenOnly);
    }
    return views;
}

void ZRTHealthRemindView::dissmiss()
{
    // onKeyWindow() returns a list of its own, so removing views from the window does not disturb
    // the loop.
    for (ZRTHealthRemindView *view : onKeyWindow())
        Window::removeOverlay(view);
}

void ZRTHealthRemindView::goSetBtnClicked()
{
    // dissmiss() removes this view along with the others, so the delegate is copied to a local
    // first and no member is read afterwards.
    const WeakDelegate<ZRTHealthRemindViewDelegate> delegate = m_delegate;
    dissmiss();
    if (delegate)
        delegate->finishHealthGoSetBtnClicked();
}

void ZRTHealthRemindView::ignoreBtnClicked()
{
    // The delegate may remove this view during the call, so nothing here touches a member after
    // it.
    if (m_delegate)
        m_delegate->finishHealthIgnoreBtnClicked();
}

#include "moc_zrthealthremindview.cpp"
