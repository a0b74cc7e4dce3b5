#include "matchscreens.h"

#include "competitions/list/matchtexts.h"
#include "competitions/map/mapviewcontroller.h"
#include "competitions/models/rankinfo.h"
#include "competitions/rule/ruleremindview.h"

#include "platform/ui/autoresizing.h"
#include "platform/ui/outsidetext.h"
#include "platform/ui/window.h"
#include "home/walking/walkingviewcontroller.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/tabbarcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "steps/device/utildevice.h"

#include <QLabel>
#include <QPushButton>

namespace {

WalkingViewController *walkingScreen(ViewController *from)
{
    if (WalkingViewController *walking = AppDelegate::instance().walkingViewController())
        return walking;
    TabBarController *tabs = from->tabBarController();
    if (!tabs || tabs->viewControllers().isEmpty())
        return nullptr;
    auto *nav = qobject_cast<NavigationController *>(tabs->viewControllers().first());
    if (!nav || nav->viewControllers().isEmpty())
        return nullptr;
    return qobject_cast<WalkingViewController *>(nav->viewControllers().first());
}

} // namespace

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

QSize MatchViewController::screenSizeOf(const QWidget *screen)
{
    if (auto *shown = qobject_cast<Window *>(screen->window()))
        return shown->screenSize();
    if (Window *key = Window::keyWindow())
        return key->screenSize();
    return Window::logicalScreenSize();
}

void MatchViewController::checkPendingUpload(ViewController *from)
{
    const QString upData = AppDelegate::instance().upDataString();
    if (!upData.isNull() && UtilDevice::sharedUtilDevice().getPedometerDataForServer() == upData)
        return;
    if (WalkingViewController *walking = walkingScreen(from))
        walking->uploadAction();
}

void MatchViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    setMainTabBarVisible(this, false);
}

RankingScreen::RankingScreen(const char *className, int ruleCode, QWidget *parent)
    : MatchViewController(parent)
    , m_ruleCode(ruleCode)
{
    setObjectName(QLatin1String(className));
}

RankingScreen::~RankingScreen() = default;

void RankingScreen::viewDidLoad()
{
    MatchViewController::viewDidLoad();
    setStyleSheet(QStringLiteral("#%1 { background: #f5f5f5; }").arg(objectName()));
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
    m_titleLabel->setText(OutsideText::shortened(match() ? match()->matchName() : QString()));
    auto *rules = new QPushButton(QStringLiteral("规则"), this);
    rules->setObjectName(QStringLiteral("ruleBtn"));
    rules->setGeometry(12, kStatusStripHeight + 50, 60, 30);
    connect(rules, &QPushButton::clicked, this, &RankingScreen::showRules);
    auto *map = new QPushButton(QStringLiteral("地图"), this);
    map->setObjectName(QStringLiteral("mapBtn"));
    map->setGeometry(80, kStatusStripHeight + 50, 60, 30);
    connect(map, &QPushButton::clicked, this, &RankingScreen::showMap);
    map->setVisible(match() && match()->newMap() != 0);
    for (QWidget *w : {static_cast<QWidget *>(back), static_cast<QWidget *>(m_titleLabel),
                       static_cast<QWidget *>(rules)})
        w->show();
}

void RankingScreen::showRules()
{
    const MatchInfo shown = match() ? *match() : MatchInfo();
    MeInfoModel own;
    own.setRuleDes(shown.desc());
    own.setStartTime(shown.startTime());
    own.setEndTime(shown.endTime());
    own.setMatchTypeText(MatchTexts::kindName(shown.type(), shown.way()));
    own.setMatchRuleText(MatchTexts::ruleText(shown.type(), shown.way()));
    own.setDayGoalStep(shown.dayGoalStep());
    own.setDayHightestStep(shown.dayHightestStep());
    // The standard and national screens hold their popup lower, under their scope menu.
    const double top = (m_ruleCode <= 1 && !m_fromNational) ? 132 : 85;
    ruleRemindView::showRemindContentWithModel(own, 12, top, false, this, ruleCode());
}

void RankingScreen::showMap()
{
    auto *map = new MapViewController;
    map->setTitle(match() ? match()->matchName() : QString());
    presentViewController(map, true);
}

#include "moc_matchscreens.cpp"
