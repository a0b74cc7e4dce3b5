#include "matchscreens.h"

#include "platform/ui/autoresizing.h"
#include "platform/ui/window.h"
#include "shell/tabbar/gwtabbarcontroller.h"

#include <QLabel>
#include <QPushButton>

MatchViewController::MatchViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
}

MatchViewController::~MatchViewController() = default;

void MatchViewController::setMainTabBarVisible(ViewController *screen, bool visible)
{
    GWTabBarController *tabs = GWTabBarController::mainTabBarController();
    if (!tabs)
        tabs = qobject_cast<GWTabBarController *>(screen->tabBarController());
    if (tabs)
        tabs->setTabBarHidden(!visible);
}

QSize MatchViewController::screenSize() const
{
    if (auto *shown = qobject_cast<Window *>(window()))
        return shown->screenSize();
    if (Window *key = Window::keyWindow())
        return key->screenSize();
    return Window::logicalScreenSize();
}

void MatchViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    setMainTabBarVisible(this, false);
}

RankingScreen::RankingScreen(const char *className, QWidget *parent)
    : MatchViewController(parent)
{
    setObjectName(QLatin1String(className));
}

RankingScreen::~RankingScreen() = default;

void RankingScreen::viewDidLoad()
{
    MatchViewController::viewDidLoad();
    setStyleSheet(QStringLiteral("background: #f5f5f5;"));
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    back->setObjectName(QStringLiteral("backBtn"));
    back->setGeometry(8, kStatusStripHeight + 4, 60, 36);
    connect(back, &QPushButton::clicked, this, &RankingScreen::backAction);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setGeometry(70, kStatusStripHeight + 4, Autoresizing::kDesignSize.width() - 140, 36);
    Autoresizing::stretch(m_titleLabel);
    m_titleLabel->setText(match() ? match()->matchName() : QString());
    back->show();
    m_titleLabel->show();
}

#include "moc_matchscreens.cpp"
