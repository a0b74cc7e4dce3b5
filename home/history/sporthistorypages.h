#pragma once

#include <QList>
#include <QSize>

#include <array>

class HistoryBarChart;
class QLabel;
class QPushButton;
class QWidget;

// The sport history's pages and summary panels, built by its layout, filled by its loading
// and chosen by its date bars.

/// A page of either pager: its content view, chart and axis labels (the edge pages have only these).
struct HistoryChartPage {
    QWidget *content = nullptr;
    HistoryBarChart *chart = nullptr;
    QList<QLabel *> axis;
};

/// A day page of the window: its button in the date bar, title, step total, scale and source icon.
struct HistoryDayPage : HistoryChartPage {
    QPushButton *button = nullptr;
    QLabel *currentDate = nullptr;
    QLabel *topStep = nullptr;
    QLabel *midStep = nullptr;
    QLabel *steps = nullptr;
    QWidget *topLine = nullptr;
    QWidget *midLine = nullptr;
    QLabel *countType = nullptr;
};

/// A month page of the window: its button, title, scale, average and goal line.
struct HistoryMonthPage : HistoryChartPage {
    QPushButton *button = nullptr;
    QLabel *currentLabel = nullptr;
    QLabel *topStep = nullptr;
    QLabel *midStep = nullptr;
    QLabel *averageSteps = nullptr;
    QWidget *yellowLine = nullptr;
};

/// The four figures under a pager: steps, calories, active time and distance.
struct HistorySummaryPanel {
    QWidget *panel = nullptr;
    std::array<QWidget *, 4> cells{};
    std::array<QLabel *, 4> icons{};
    std::array<QLabel *, 4> captions{};
    std::array<QLabel *, 4> values{};
};

/// The logical screen the history lays itself out for.
QSize historyScreenSize();
