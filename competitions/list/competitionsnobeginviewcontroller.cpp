/*
 * Builds the page of a competition that is not open, in one pass started by viewDidLoad: the
 * banner with its titles, then the white panel under it, whose rows belong to a RuleRows. The
 * competition's type and way choose one layout, which decides both the rows shown and how far the
 * panel's height departs from its base. Positions come from the screen's size, and the panel's
 * height is settled last because it depends on the measured description.
 */
#include "competitionsnobeginviewcontroller.h"

#include "matchtexts.h"

#include "competitions/views/bannertext.h"
#include "competitions/views/competitionimages.h"
#include "competitions/views/roundedimageview.h"
#include "competitions/views/rulerows.h"

#include "platform/ui/imageloader.h"
#include "platform/ui/images.h"
#include "shell/client/nullreplace.h"
#include "shell/util/util.h"
#include "platform/ui/shownlabel.h"

#include <QJsonValue>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace {

// The type is tested before the way, so the way counts for types 2 and 3 alone: type 2 with way 1
// gives NoGoal, while type 0 with way 1 still gives NoRule.
RuleRows::Layout layoutFor(int kind, int way)
{
    if (kind == 0 || kind == 1)
        return RuleRows::Layout::NoRule;
    if (kind != 2 && kind != 3)
        return RuleRows::Layout::AsBuilt;
    if (way == 0)
        return RuleRows::Layout::TwoLineRule;
    return way == 1 ? RuleRows::Layout::NoGoal : RuleRows::Layout::AsBuilt;
}

// How much higher or lower than its base the panel stands for each layout.
int panelExtra(RuleRows::Layout layout)
{
    switch (layout) {
    // With a description 60 high, TwoLineRule makes the panel 60 + 130 + 12 = 202 high, and NoRule
    // or NoGoal 60 + 130 - 18 = 172.
    case RuleRows::Layout::TwoLineRule:
        return 12;
    case RuleRows::Layout::NoRule:
    case RuleRows::Layout::NoGoal:
        return -18;
    case RuleRows::Layout::AsBuilt:
        break;
    }
    return 0;
}

} // namespace

CompetitionsNoBeginViewController::CompetitionsNoBeginViewController(QWidget *parent)
    : MatchViewController(parent)
{
    // Comes before initializedSetting looks up the placeholder image by name.
    loadCompetitionImages();
    setObjectName(QStringLiteral("CompetitionsNoBeginViewController"));
}

// Defined here, where RuleRows is a complete type; the header only declares it, and the unique_ptr
// could not delete it there.
CompetitionsNoBeginViewController::~CompetitionsNoBeginViewController() = default;

void CompetitionsNoBeginViewController::viewDidLoad()
{
    MatchViewController::viewDidLoad();
    setStyleSheet(QStringLiteral("CompetitionsNoBeginViewController { background: #f5f5f5; }"));
    initializedSetting();
}

// Creates new views on each call, so it is meant to run once per page.
void CompetitionsNoBeginViewController::initializedSetting()
{
    const QSize screen = screenSize();
    const int w = screen.width();
    const int h = screen.height();
    // Without a competition the page is laid out from a default MatchInfo instead of following a
    // null pointer.
    const MatchInfo match = this->match() ? *this->match() : MatchInfo();

    // 1. The banner, as high as the screen is wide allows.
    const int bannerHeight = int(w / 320.0 * kBannerHeight);
    // On a screen 375 wide the banner is 375 / 320 * 123 = 144.1, cut to 144.
    m_logoContentView = new QWidget(this);
    m_logoContentView->setObjectName(QStringLiteral("logoContentView"));
    m_logoContentView->setGeometry(0, kStatusStripHeight, w, bannerHeight);
    m_logoImageView = new RoundedImageView(0, m_logoContentView);
    m_logoImageView->setObjectName(QStringLiteral("logoImageView"));
    m_logoImageView->setGeometry(0, 0, w, bannerHeight);
    m_contentBgView = new QWidget(this);
    m_contentBgView->setObjectName(QStringLiteral("contentBgView"));
    m_contentBgView->setStyleSheet(QStringLiteral("#contentBgView { background: white; }"));
    // QRect::bottom() is the last row inside the rectangle, so one more is the first row below the
    // banner.
    const int logoBottom = m_logoContentView->geometry().bottom() + 1;
    m_contentBgView->setGeometry(0, logoBottom, w, 0);

    // 2. The title over the banner.
    const auto title = [this, w](const char *name, int top, int height) {
        auto *l = new ShownLabel(m_logoContentView);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(10, top, w - 20, height);
        return l;
    };
    // In a banner 144 high the single name spans 57 to 87, centred on 72; the pair spans 44 to 74
    // and 76 to 96. The single name overlaps the pair, so they are alternatives.
    m_nameLabel = title("nameLabel", bannerHeight / 2 - 15, 30);
    m_firstNameLabel = title("firstNameLabel", bannerHeight / 2 - 28, 30);
    m_secondNameLabel = title("secondNameLabel", bannerHeight / 2 + 4, 20);
    BannerText::show(m_nameLabel, m_firstNameLabel, m_secondNameLabel, match.matchName(), match.matchSecondName());
    m_backButton = new QPushButton(QStringLiteral("返回"), m_logoContentView);
    m_backButton->setObjectName(QStringLiteral("backBtn"));
    m_backButton->setGeometry(4, 4, 50, 30);
    m_backButton->setStyleSheet(QStringLiteral("color: white; background: rgba(0,0,0,60); border: none;"));
    connect(m_backButton, &QPushButton::clicked, this, &CompetitionsNoBeginViewController::backAction);

    // 3 and 4. Dates, goal and cap; 5. the logo; 6. the description.
    m_rows = std::make_unique<RuleRows>(m_contentBgView, w);
    const RuleRows::Layout layout = layoutFor(match.type(), match.way());
    m_rows->setTexts(MatchTexts::dotPeriod(match.startTime(), match.endTime()),
                     MatchTexts::kindName(match.type(), match.way()), MatchTexts::ruleText(match.type(), match.way()),
                     match.dayGoalStep(), match.dayHightestStep(), match.desc());
    ImageLoader::shared().setImage(m_logoImageView, ImageLoader::imageAddress(match.matchIcon()), QSize(w, bannerHeight),
                                   Images::named(QStringLiteral("competition_zhanwei.png")));
    const bool noDescription = match.desc().isEmpty();

    // 7. The description's height at the width it is shown in, within what the screen leaves.
    int desHeight = int(Util::getHeightWithText(match.desc(), RuleRows::kDescriptionFontSize, m_rows->descriptionWidth())) + 15;
    // Caps a long text so that the panel ends at least 50 above the screen's bottom, before any
    // layout extra: with h = 568 and logoBottom = 143 the limit is 568 - 130 - 143 - 50 = 245.
    desHeight = std::min(desHeight, h - kPanelBase - logoBottom - 50);
    m_rows->setDescriptionHeight(desHeight);

    // 8 and 9. The panel and the rows of the kind.
    m_rows->applyLayout(layout);
    int panel = desHeight + kPanelBase + panelExtra(layout);
    // 10. No description.
    if (noDescription) {
        // This height replaces the sum above, so the layout's extra no longer counts.
        m_rows->hideDescription();
        panel = desHeight + kPanelBase - 66;
    }
    m_contentBgView->resize(w, panel);
    // 11. No cap.
    if (intValueOf(QJsonValue(match.dayHightestStep())) == 0)
        m_rows->hideCap();
}

#include "moc_competitionsnobeginviewcontroller.cpp"
