#pragma once

#include "pointsmodels.h"

#include <QWidget>

class QPushButton;
class Timer;

/// The lucky plate: a highlight that runs round a ring of eight cells, every 0.1 s up to
/// step 24, then every 0.8 s up to step 30, so a run always ends on the seventh cell
/// after 7.2 s. "deleteTimer" stops a run and leaves the button disabled.
class PrizePlateView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrizePlateView)
public:
    static constexpr int kCells = 8;
    static constexpr int kFastSteps = 24;
    static constexpr int kLastStep = 30;

    explicit PrizePlateView(QWidget *parent = nullptr);
    ~PrizePlateView() override;

    /// Adds a plate to @p host with @p models sorted by prize id, largest first.
    static PrizePlateView *showPrizePlateInView(QWidget *host, QList<ScorePrizeRef> models);

    void prizeStart();
    void cancleTimer();
    int step() const { return m_step; }
    /// The highlighted cell (0 to 7), or -1 before the first step.
    int highlighted() const { return m_step == 0 ? -1 : m_step % kCells; }
    QWidget *cell(int index) const { return m_cells[index]; }
    QPushButton *button() const { return m_button; }
    const QList<ScorePrizeRef> &models() const { return m_models; }

private:
    void advance();
    void paintCell(int index, const char *colour);

    QWidget *m_cells[kCells];
    QPushButton *m_button;
    Timer *m_timer = nullptr;
    int m_step = 0;
    QList<ScorePrizeRef> m_models;
};
