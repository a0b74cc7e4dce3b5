#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QPropertyAnimation;
class TableView;

/// The drop-down scope menu of the rankings with a choice of scope: a dimmed layer over
/// the screen with a panel of entries × 38 + 40 points (a 40-point title strip over one
/// 38-point row per entry). Opening and closing animate both heights over 0.3 s; the
/// layer is hidden 0.3 s after closing.
class ScopeMenu final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScopeMenu)
public:
    static constexpr int kRowHeight = 38;
    static constexpr int kTitleHeight = 40;
    static constexpr int kAnimationMs = 300;

    /// Covers @p screen from @p top down (hidden until opened).
    ScopeMenu(QWidget *screen, int top);
    ~ScopeMenu() override;

    QStringList entries() const { return m_entries; }
    void setEntries(const QStringList &entries);

    /// Whether the menu is open.
    bool isSelected() const { return m_selected; }
    /// Opens a closed menu with @p title on its strip; closes an open one.
    void typeSelection(const QString &title);
    /// Always closes.
    void menuDismissBtnClicked();

    /// The heights the open menu's panel and rows reach.
    int panelHeight() const { return int(m_entries.size()) * kRowHeight + kTitleHeight; }
    int rowsHeight() const { return int(m_entries.size()) * kRowHeight; }
    QWidget *panel() const { return m_panel; }
    TableView *menuTableView() const { return m_menuTableView; }

Q_SIGNALS:
    /// An entry was chosen (the menu closes by itself).
    void chosen(int index);
    /// The open menu's title strip was tapped (the menu closes by itself).
    void titleTapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    class Rows;
    void animateTo(int panelHeight, int rowsHeight);

    QStringList m_entries;
    bool m_selected = false;
    /// Counts closings: a hide due from an earlier closing is dropped after a reopening.
    int m_closing = 0;
    QWidget *m_panel;
    QPushButton *m_menuTitleLabel;
    TableView *m_menuTableView;
    std::unique_ptr<Rows> m_rows;
    QPropertyAnimation *m_panelAnimation;
    QPropertyAnimation *m_rowsAnimation;
};
