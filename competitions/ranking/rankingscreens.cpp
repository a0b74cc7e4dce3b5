/*
 * Supplies six ranking screens that differ mainly in the Descriptor each hands to RankingScreen:
 * request fields, header, row and popup codes, wording and cell class. A descriptor() builds its
 * value afresh from the match, from the flags and type set by the opener and, on the two screens
 * with a menu, from the current choice. A menu choice goes through chooseEntry(), which stores it
 * in members that the next descriptor() call reads. The opener therefore has to set the match and
 * the flags before a descriptor is asked for.
 */
#include "rankingscreens.h"

#include "platform/kits/analyticskit.h"

using namespace Qt::StringLiterals;

namespace {

const QString kAttainmentRule = u"规定时间内达标率高者胜出"_s;
const QString kMileageRule = u"规定时间内步数高者胜出"_s;
const QString kNational = u"全国竞赛"_s;

/// The standard competition's scopes: menu text, "func" and entry kind.
struct Scope {
    QString title;
    QString func;
    QString rankType;
    bool person;
};
// The order matters: menuEntries() shows the first rows of this table and chooseEntry() uses the
// menu index directly in it. Inserting a scope in the middle would change what the shorter menus
// offer.
const Scope kScopes[] = {
    {u"机构内个人间排名"_s, u"match_rank0"_s, u"1"_s, true},
    {u"机构内小组间排名"_s, u"match_rank1"_s, u"2"_s, false},
    {u"小组内个人间排名"_s, u"match_rank6"_s, u"1"_s, true},
    {u"行业内机构间排名"_s, u"match_rank4"_s, u"3"_s, false},
    {u"本赛季机构间排名"_s, u"match_rank5"_s, u"3"_s, false},
};

/// The national size classes: menu text and the events by ranking type ("5", else).
struct SizeClass {
    QString title;
    QString countryEvent;
    QString industryEvent;
};
// A row's position plus one is the size class number, which viewDidLoad() and chooseEntry() both
// rely on.
const SizeClass kClasses[] = {
    {u"小型组"_s, u"ID_GO_NEW_LITTLE_GROUP_RANK_OPEN"_s, u"ID_GO_NEW_LITTLE_GROUP_RANK_OPEN2"_s},
    {u"中型组"_s, u"ID_GO_NEW_MIDDLE_GROUP_RANK_OPEN"_s, u"ID_GO_NEW_MIDDLE_GROUP_RANK_OPEN2"_s},
    {u"大型组"_s, u"ID_GO_NEW_BIG_GROUP_RANK_OPEN"_s, u"ID_GO_NEW_BIG_GROUP_RANK_OPEN2"_s},
};

template<typename Row>
RankingScreen::Descriptor rowsOf(RankingScreen::Descriptor d)
{
    // Identifier and factory come from the same Row type, so the two cannot disagree about the
    // cell class. makeRow returns a bare pointer to a new row.
    d.rowIdentifier = Row::identifier();
    d.makeRow = [] { return new Row; };
    return d;
}

/// Team rows list organisations when organisations compete (team mode 0), else groups.
int teamRowKind(const MatchInfoPtr &match)
{
    // A missing match also gives groups, so the result is a real row kind even where teamKind()
    // answers 0.
    return match && match->organize() == 0 ? RankInfo::Organisation : RankInfo::Group;
}

/// The member's entry kind in a team ranking: none for an unknown team mode.
int teamKind(const MatchInfoPtr &match)
{
    // No match becomes mode -1, which falls through both tests below to 0, as a mode of 2 would.
    const int mode = match ? match->organize() : -1;
    return mode == 0 ? RankInfo::Organisation : mode == 1 ? RankInfo::Group : 0;
}

QVariantMap fields(const QString &func, const QString &way = {})
{
    QVariantMap f{{u"func"_s, func}};
    // The test is for null, not empty: leaving the argument out omits the key, while an empty but
    // non-null string would still be inserted.
    if (!way.isNull())
        f.insert(u"way"_s, way);
    return f;
}

} // namespace

RankViewController::RankViewController(QWidget *parent)
    : RankingScreen("RankViewController", parent)
    , m_currentTitle(kScopes[0].title)
    , m_currentFunc(kScopes[0].func)
    , m_currentRankType(kScopes[0].rankType)
{
}

RankViewController::~RankViewController() = default;

QString RankViewController::typeButtonTitle() const
{
    // Names the first entry of the menu, whatever is chosen; value(0) gives a null string when the
    // menu has no entries.
    return menuEntries().value(0);
}

QStringList RankViewController::menuEntries() const
{
    const int type = match() ? match()->matchType() : -1;
    // Type 1 gives a count of 4, so the last scope of the table is left out. No match or an
    // unknown type gives an empty menu.
    const int count = type == 0 ? 3 : type == 1 ? 4 : type == 2 ? 5 : 0;
    QStringList entries;
    for (int i = 0; i < count; ++i)
        entries << kScopes[i].title;
    return entries;
}

void RankViewController::chooseEntry(int index)
{
    const QStringList entries = menuEntries();
    // The limit is the menu shown, not the whole table: with type 0 index 3 is refused although
    // kScopes has such a row.
    if (index < 0 || index >= entries.size())
        return;
    // Title, func and entry kind are replaced together; descriptor() mixes all three and would
    // otherwise describe two scopes at once.
    m_currentTitle = kScopes[index].title;
    m_currentFunc = kScopes[index].func;
    m_currentRankType = kScopes[index].rankType;
}

RankingScreen::Descriptor RankViewController::descriptor() const
{
    Descriptor d;
    d.headerType = 0;
    d.oldMatch = true;
    d.matchTypeText = u"标准达标赛"_s;
    d.matchRuleText = kAttainmentRule;
    // The table holds the kind as text, so "3" becomes 3 here, and the rows use the same kind as
    // the member's own entry.
    d.rankType = m_currentRankType.toInt();
    d.rowType = d.rankType;
    d.newDict = false;
    d.kindFromMe = false;
    d.popupCode = 0;
    d.popupTop = 132;
    // Looks up the chosen title among the scopes between persons: true for match_rank0 and
    // match_rank6, false for the other three.
    d.photoOpensPage = std::any_of(std::begin(kScopes), std::end(kScopes),
                                   [&](const Scope &s) { return s.person && s.title == m_currentTitle; });
    d.fields = fields(m_currentFunc);
    return rowsOf<RankCell>(d);
}

NewRankViewController::NewRankViewController(QWidget *parent)
    : RankingScreen("NewRankViewController", parent)
{
}

NewRankViewController::~NewRankViewController() = default;

void NewRankViewController::viewDidLoad()
{
    // The competition's size class is the one in force at opening.
    const int scope = match() ? match()->scope() : 0;
    // Scope 2 selects kClasses[1] and the type "2". Any other value, or no match, leaves the type
    // null until an entry is chosen.
    if (scope >= 1 && scope <= 3) {
        m_currentTitle = kClasses[scope - 1].title;
        m_currentRankType = QString::number(scope);
    } else {
        m_currentTitle = u""_s;
    }
    // The base comes last, so the title and size class are already in place for whatever it does.
    RankingScreen::viewDidLoad();
}

QStringList NewRankViewController::menuEntries() const
{
    QStringList entries;
    for (const SizeClass &c : kClasses)
        entries << c.title;
    return entries;
}

void NewRankViewController::chooseEntry(int index)
{
    if (index < 0 || index >= int(std::size(kClasses)))
        return;
    // The menu counts from 0 and the scope field from 1, so index 2 is stored as "3".
    m_currentRankType = QString::number(index + 1);
    AnalyticsKit::instance().event(m_typeID == u"5" ? kClasses[index].countryEvent : kClasses[index].industryEvent);
    m_currentTitle = kClasses[index].title;
}

RankingScreen::Descriptor NewRankViewController::descriptor() const
{
    Descriptor d;
    d.headerType = 1;
    d.matchTypeText = kNational;
    d.matchRuleText = kAttainmentRule;
    d.rankType = RankInfo::Organisation;
    d.rowType = RankInfo::Organisation;
    d.kindFromMe = false;
    d.popupCode = 1;
    d.popupTop = 132;
    d.headerFollowsMe = true;
    d.title = title();
    d.fields = fields(u"match_rank_new1"_s);
    // Both keys are inserted even while the size class or the type is still null, so the set of
    // fields stays the same.
    d.fields.insert(u"scope"_s, m_currentRankType.isNull() ? u""_s : m_currentRankType);
    d.fields.insert(u"type"_s, m_typeID.isNull() ? u""_s : m_typeID);
    return rowsOf<NewRankTableViewCell>(d);
}

PersonGoalViewController::PersonGoalViewController(QWidget *parent)
    : RankingScreen("PersonGoalViewController", parent)
{
}

PersonGoalViewController::~PersonGoalViewController() = default;

RankingScreen::Descriptor PersonGoalViewController::descriptor() const
{
    Descriptor d;
    d.headerType = 3;
    d.matchTypeText = isFromNational() ? kNational : u"个人达标赛"_s;
    d.matchRuleText = u"规定时间内达标率高的人获胜(达标率一致的情况下总步数高的在前)"_s;
    d.rankType = RankInfo::Person;
    d.rowType = RankInfo::Person;
    // The national rankings share code 1 with NewRankViewController; the competitions opened on
    // their own have separate codes, 2 to 5.
    d.popupCode = isFromNational() ? 1 : 2;
    d.photoOpensPage = true;
    // A national opener must set one of the two flags: with neither, no func is filled in and the
    // title keeps its default.
    if (!isFromNational()) {
        d.fields = fields(u"match_rank_new2"_s, u"0"_s);
    } else if (m_teamP) {
        d.fields = fields(u"match_rank6"_s);
        d.title = u"本组内个人排名"_s;
    } else if (m_industryP) {
        d.fields = fields(u"match_rank0"_s);
        d.title = u"本机构个人排名"_s;
    }
    return rowsOf<PersonGoalTableViewCell>(d);
}

PersonMileageViewController::PersonMileageViewController(QWidget *parent)
    : RankingScreen("PersonMileageViewController", parent)
{
}

PersonMileageViewController::~PersonMileageViewController() = default;

RankingScreen::Descriptor PersonMileageViewController::descriptor() const
{
    Descriptor d;
    d.headerType = 2;
    d.matchTypeText = u"个人里程赛"_s;
    d.matchRuleText = kMileageRule;
    d.rankType = RankInfo::Person;
    d.rowType = RankInfo::Person;
    d.popupCode = 3;
    d.photoOpensPage = true;
    // The func is the one of the individual attainment competition; only way tells them apart, "1"
    // here and "0" there.
    d.fields = fields(u"match_rank_new2"_s, u"1"_s);
    return rowsOf<PersonMileageTableViewCell>(d);
}

TeamGoalViewController::TeamGoalViewController(QWidget *parent)
    : RankingScreen("TeamGoalViewController", parent)
{
}

TeamGoalViewController::~TeamGoalViewController() = default;

RankingScreen::Descriptor TeamGoalViewController::descriptor() const
{
    Descriptor d;
    d.headerType = 5;
    d.matchTypeText = isFromNational() ? kNational : u"团队达标赛"_s;
    d.matchRuleText = u"规定时间内达标率高的团队获胜(达标率一致的情况下总步数高的在前)"_s;
    // The two kinds can differ on purpose: with an unknown team mode rankType is 0 while rowType
    // is still Group.
    d.rankType = teamKind(match());
    d.rowType = teamRowKind(match());
    d.popupCode = isFromNational() ? 1 : 4;
    if (isFromNational()) {
        d.fields = fields(u"match_rank1"_s);
        d.title = u"本机构小组排名"_s;
    } else {
        d.fields = fields(u"match_rank_new3"_s, u"0"_s);
    }
    return rowsOf<TeamGoalTableViewCell>(d);
}

TeamMileageViewController::TeamMileageViewController(QWidget *parent)
    : RankingScreen("TeamMileageViewController", parent)
{
}

TeamMileageViewController::~TeamMileageViewController() = default;

RankingScreen::Descriptor TeamMileageViewController::descriptor() const
{
    Descriptor d;
    d.headerType = 4;
    d.matchTypeText = u"团队里程赛"_s;
    d.matchRuleText = kMileageRule;
    d.rankType = teamKind(match());
    d.rowType = teamRowKind(match());
    d.popupCode = 5;
    // As with the individual competitions, the func is shared with the team attainment ranking and
    // way makes the difference.
    d.fields = fields(u"match_rank_new3"_s, u"1"_s);
    return rowsOf<TeamMileageTableViewCell>(d);
}

#include "moc_rankingscreens.cpp"
