#pragma once

#include "competitions/models/rankinfo.h"
#include "competitions/ranking/matchscreens.h"
#include "competitions/ranking/rankheaderview.h"
#include "competitions/rows/rankentrycell.h"
#include "platform/ui/tableview.h"

#include <QLatin1StringView>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>

class NavBar;
class QLabel;
class QPushButton;
class ScopeMenu;

/// The base of the six competition ranking screens: one request for the ranking, the
/// my-rank header, the rows, the empty-list picture, the rule popup and the map page.
/// What sets the screens apart is their descriptor; the two screens with a choice of
/// scope also give their menu's entries.
class RankingScreen : public MatchViewController,
                      public TableViewDataSource,
                      public RankCellDelegate,
                      public RankHeaderViewDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RankingScreen)
public:
    /// BackgroundWork's labels: of the work that builds a page's rows, and of the building itself
    /// (wherever it is called from, so a test sees rows built on the UI thread too).
    static constexpr QLatin1StringView kRowsLabel{"ranking rows"};
    static constexpr QLatin1StringView kRowsBuiltLabel{"ranking rows built"};

    /// What a screen is made of: its header, texts, rows, request and popup.
    struct Descriptor {
        int headerType = 0;
        /// Keeps the header's rule button hidden.
        bool oldMatch = false;
        QString matchTypeText;
        QString matchRuleText;
        /// The member's entry kind (the header's placeholder and name position).
        int rankType = 0;
        /// The entry kind the rows test the member's own row by.
        int rowType = 0;
        QString rowIdentifier;
        std::function<RankEntryCell *()> makeRow;
        /// Entries read with RankInfo::initWithNewDict (else initWithDict).
        bool newDict = true;
        /// Every entry takes the member's entry kind.
        bool kindFromMe = true;
        int popupCode = 0;
        int popupTop = 85;
        bool photoOpensPage = false;
        /// "func" and the screen's own fields; empty when the screen has nothing to ask for.
        QVariantMap fields;
        /// A reply without "me" takes the header away until one brings it back.
        bool headerFollowsMe = false;
        /// Empty: the competition's name.
        QString title;
    };

    ~RankingScreen() override;

    const QList<std::shared_ptr<RankInfo>> &rankArray() const { return m_rankArray; }
    const MeInfoModel &meInfo() const { return m_meInfo; }
    RankHeaderView *customHeaderView() const { return m_header; }
    TableView *tableView() const { return m_tableView; }
    ScopeMenu *scopeMenu() const { return m_menu; }
    /// The current descriptor (it follows the chosen scope).
    virtual Descriptor descriptor() const = 0;

    /// Opened from the national hub: the rule popup takes layout code 1.
    bool isFromNational() const { return m_fromNational; }
    void setFromCountryMatch(bool fromNational) { m_fromNational = fromNational; }

    void showRules();
    void showMap();
    /// Shows a ranking reply as the answer to the latest request: its rows are built off
    /// the UI thread and shown when ready, unless a later request was sent meanwhile.
    void showRankingReply(const ReplyValue &reply);

    /// What a ranking reply gives the screen, read in one pass.
    struct RankingPage {
        /// A successful reply (its status read on the UI thread) with an "info" object.
        bool success = false;
        /// Whether "info" holds "me", and the entry read (its reply fields).
        bool hasMe = false;
        MeInfoModel me;
        QList<std::shared_ptr<RankInfo>> rows;
    };
    /// Reads a successful @p reply as a screen of @p d shows it; the rows take d's entry kind, or
    /// @p kindWithoutMe when the reply has no "me" and takes the header away. It reads the
    /// reply's rows only, never its status: it runs on a worker.
    static RankingPage rankingPage(const ReplyValue &reply, const Descriptor &d, int kindWithoutMe);

    // TableViewDataSource
    int numberOfRows(const TableView *tableView, int section) const override;
    TableViewCell *cellForRow(TableView *tableView, const IndexPath &path) override;
    int heightForRow(const TableView *tableView, const IndexPath &path) const override;
    // RankCellDelegate
    void photoClickedWithModel(const std::shared_ptr<RankInfo> &entry) override;
    // RankHeaderViewDelegate
    void finishLookRuleBtnClicked() override { showRules(); }

protected:
    RankingScreen(const char *className, QWidget *parent);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

    void loadData();
    /// Whether the screen has a scope menu; its entries and the one in force.
    virtual bool hasMenu() const { return false; }
    virtual QStringList menuEntries() const { return {}; }
    virtual QString currentTitle() const { return {}; }
    /// The menu button's title at opening.
    virtual QString typeButtonTitle() const { return currentTitle(); }
    /// Makes entry @p index the one in force (its analytics event included).
    virtual void chooseEntry(int index) { Q_UNUSED(index) }
    /// A screen with a rule button of its own beside the menu button.
    virtual bool hasOwnRuleButton() const { return false; }

private:
    void layoutScreen();
    void refereshHeader(const Descriptor &d);
    void showHeader(bool shown);
    void showRemindView();
    void menuChosen(int index);
    void applyRankingPage(RankingPage page);

    QList<std::shared_ptr<RankInfo>> m_rankArray;
    MeInfoModel m_meInfo;
    bool m_fromNational = false;
    /// Only the latest request's reply is applied.
    int m_sequence = 0;
    RankHeaderView *m_header = nullptr;
    NavBar *m_navBar = nullptr;
    QPushButton *m_mapBtn = nullptr;
    QPushButton *m_typeButton = nullptr;
    QWidget *m_otherView = nullptr;
    TableView *m_tableView = nullptr;
    QLabel *m_remindImageView = nullptr;
    ScopeMenu *m_menu = nullptr;
    bool m_headerShown = true;
};
