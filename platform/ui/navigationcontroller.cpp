/*
 * Keeps an ordered stack of screens, root first, as pages of one stacked widget, with an optional
 * bar above them. Push, pop and replacement each change m_stack first, then hand the old and new
 * top to transitionChild() with a callback to show(), which selects the page and refreshes the
 * bar. The pops all go through popTo(). The bar is derived from m_stack, so updateBar() has to run
 * after the stack has changed, and it does nothing until buildBar() has made the widgets.
 */
#include "navigationcontroller.h"
#include "shownlabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kBarHeight = 44;

/// As wide as another widget would be, and empty: the room on the title's right that
/// balances the back button on its left, there while the button is. Measured when the bar is
/// laid out, not when it is built, so that a bar that is never shown loads no font for it.
class WidthOf final : public QWidget
{
public:
    WidthOf(const QWidget *model, QWidget *parent)
        : QWidget(parent)
        , m_model(model)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    }
    // Asks the model afresh at each call, so nothing is measured in the constructor; the model
    // must outlive this widget's layout.
    QSize sizeHint() const override { return {m_model->sizeHint().width(), 0}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    const QWidget *m_model;
};
} // namespace

NavigationController::NavigationController(ViewController *rootViewController, QWidget *parent, Bar bar)
    : ViewController(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_content = new QStackedWidget(this);
    m_content->setObjectName(QStringLiteral("navigationContent"));
    layout->addWidget(m_content, 1);
    // Needs the layout and m_content in place, since the bar is inserted above the content; the
    // stack is still empty, so the title starts blank.
    if (bar == Bar::Shown)
        buildBar();

    if (rootViewController)
        pushViewController(rootViewController, false);
    else
        updateBar();
}

void NavigationController::buildBar()
{
    if (m_bar)
        return;
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("navigationBar"));
    m_bar->setFixedHeight(kBarHeight);
    auto *barLayout = new QHBoxLayout(m_bar);
    barLayout->setContentsMargins(4, 0, 4, 0);
    m_backButton = new QToolButton(m_bar);
    m_backButton->setObjectName(QStringLiteral("navigationBackButton"));
    m_backButton->setText(QStringLiteral("‹"));
    m_backButton->setAutoRaise(true);
    m_titleLabel = new ShownLabel(m_bar);
    m_titleLabel->setObjectName(QStringLiteral("navigationTitle"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setTextFormat(Qt::PlainText);
    barLayout->addWidget(m_backButton);
    barLayout->addWidget(m_titleLabel, 1);
    m_balance = new WidthOf(m_backButton, m_bar);
    barLayout->addWidget(m_balance);
    // Index 0 puts the bar above the content even when it is built long after the constructor.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_bar);
    connect(m_backButton, &QToolButton::clicked, this, [this] { popViewController(true); });
    updateBar();
}

NavigationController::~NavigationController() = default;

void NavigationController::pushViewController(ViewController *vc, bool animated)
{
    // A screen already in this stack, held by another parent or currently presented is ignored,
    // without a signal.
    if (!vc || m_stack.contains(vc) || vc->parentViewController() || vc->presentingViewController())
        return;
    // Read before the append, while the top is still the screen being covered; null for the first
    // push.
    ViewController *from = topViewController();
    adoptChild(vc);
    m_content->addWidget(vc);
    m_stack.append(vc);
    transitionChild(from, vc, animated, [this, vc] { show(vc); });
    Q_EMIT viewControllersChanged();
}

ViewController *NavigationController::popViewController(bool animated)
{
    if (m_stack.size() < 2)
        return nullptr;
    // With three screens this asks for index 1, so only the screen at index 2 goes.
    const auto popped = popTo(int(m_stack.size()) - 2, animated);
    return popped.isEmpty() ? nullptr : popped.last();
}

QList<ViewController *> NavigationController::popToRootViewController(bool animated)
{
    return popTo(0, animated);
}

QList<ViewController *> NavigationController::popToViewController(ViewController *vc, bool animated)
{
    const qsizetype index = m_stack.indexOf(vc);
    if (index < 0)
        return {};
    return popTo(int(index), animated);
}

// Makes the screen at index the top. With [A, B, C] and index 0, B and C are returned in that
// order and [A] stays; the top's own index or one out of range changes nothing.
QList<ViewController *> NavigationController::popTo(int index, bool animated)
{
    if (index < 0 || index >= m_stack.size() - 1)
        return {};
    ViewController *from = topViewController();
    ViewController *to = m_stack.at(index);
    const QList<ViewController *> popped = m_stack.mid(index + 1);
    m_stack.resize(index + 1);
    transitionChild(from, to, animated, [this, to] { show(to); });
    releaseChildren(popped, {}, m_content);
    Q_EMIT viewControllersChanged();
    return popped;
}

void NavigationController::setViewControllers(const QList<ViewController *> &vcs, bool animated)
{
    ViewController *from = topViewController();
    const QList<ViewController *> old = m_stack;
    m_stack = adoptChildren(old, vcs, m_content);
    ViewController *to = topViewController();
    // An empty list leaves a null top: show() then keeps the current page and the title is
    // cleared.
    if (from != to)
        transitionChild(from, to, animated, [this, to] { show(to); });
    releaseChildren(old, m_stack, m_content);
    // Needed even when the top stays the same: going from [A, B] to [B] skips show(), yet the back
    // button must disappear.
    updateBar();
    Q_EMIT viewControllersChanged();
}

ViewController *NavigationController::visibleViewController() const
{
    if (ViewController *presented = presentedViewController())
        return presented;
    return topViewController();
}

bool NavigationController::isNavigationBarHidden() const
{
    // Tells whether the bar was explicitly hidden, not whether it is on screen: a shown bar in a
    // hidden window still counts as not hidden.
    return !m_bar || m_bar->isHidden();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    Q_UNUSED(animated)
    if (!hidden)
        buildBar();
    if (m_bar)
        m_bar->setHidden(hidden);
}

QWidget *NavigationController::navigationBar() const
{
    return m_bar;
}

QList<ViewController *> NavigationController::appearanceChildren() const
{
    if (ViewController *top = topViewController())
        return {top};
    return {};
}

void NavigationController::show(ViewController *vc)
{
    if (vc)
        m_content->setCurrentWidget(vc);
    updateBar();
}

void NavigationController::updateBar()
{
    if (!m_bar)
        return;
    ViewController *top = topViewController();
    m_backButton->setVisible(m_stack.size() > 1);
    // isVisibleTo() ignores whether the bar itself is on screen; isVisible() would be false before
    // the window is shown and lose the balance.
    m_balance->setVisible(m_backButton->isVisibleTo(m_bar));
    m_titleLabel->setText(top ? top->title() : QString());
    // Without this, a screen no longer on top could still overwrite the title when its own
    // changes.
    disconnect(m_titleConnection);
    if (top)
        m_titleConnection = connect(top, &ViewController::titleChanged, m_titleLabel, &QLabel::setText);
}

#include "moc_navigationcontroller.cpp"
