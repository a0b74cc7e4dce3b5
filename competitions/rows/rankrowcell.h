#pragma once

#include "platform/ui/tableview.h"

#include <QColor>

#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class RoundedImageView;

/// What every ranking row shares: the position, the round photo with a placeholder
/// by entry kind, the own-row tint, and the separator that runs the full width under
/// the member's own place and the place above it (inset by 12 points elsewhere).
/// Subclasses fill it; every fill sets all of these again, so a reused row keeps
/// nothing of its former entry.
class RankRowCell : public TableViewCell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RankRowCell)
public:
    static constexpr int kRowHeight = 62;
    static constexpr int kSeparatorInset = 12;
    static constexpr qreal kPhotoRadius = 19.5;
    static constexpr int kPhotoSide = 39;
    /// The own row's tint.
    static QColor ownRowColor() { return QColor(0xe8, 0xf9, 0xfb); }
    static QColor photoBorderColor() { return QColor(0xdd, 0xdd, 0xdd); }

    /// "%.1f" of a rate read in single precision (7.45 shows 7.4, as the phone shows it);
    /// "--" without one.
    static QString rateText(std::optional<double> rate);
    /// The steps of most rows, with their unit: "%i" 步; from 100000 "%0.2f" 万 of a
    /// ten-thousandth; from 10000000 whole ten-thousands, 万. "--" and no unit without steps.
    static std::pair<QString, QString> stepsWithUnit(std::optional<qint64> pace);
    /// The standard ranking's steps: "%i", from 1000000 on whole ten-thousands with 万;
    /// "--" without steps.
    static QString shortSteps(std::optional<qint64> pace);
    /// The placeholder photo of an entry kind (1 person, 2 group, 3 organisation); none otherwise.
    static QString placeholderName(int kind);
    /// The signed-in member's id that marks the own row for a list of entry kind @p type.
    static int ownId(int type);

    QColor backgroundColor() const { return m_background; }
    bool separatorFullWidth() const { return m_separatorFull; }

protected:
    explicit RankRowCell(const QString &reuseIdentifier, QWidget *parent = nullptr);
    ~RankRowCell() override;

    QLabel *rankLabel() const { return m_rankLabel; }
    RoundedImageView *photoImageView() const { return m_photo; }
    QPushButton *photoButton() const { return m_photoButton; }
    QLabel *separator() const { return m_separator; }

    /// "%ld" of the row index + 1.
    void setPosition(int row);
    void setPhoto(const QString &iconPath, int kind);
    void setOwn(bool own);
    /// Full width when @p memberPlace is this row's place (row + 1) or the next one's.
    void setSeparatorFor(int row, qint64 memberPlace);
    /// Puts the separator's top at @p top instead of on the row's bottom edge.
    void setSeparatorTop(std::optional<int> top);

    /// Places the shared views; subclasses place their own after calling it.
    virtual void layoutRow();
    virtual void photoTapped() = 0;

    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_rankLabel;
    RoundedImageView *m_photo;
    QPushButton *m_photoButton;
    QLabel *m_separator;
    QColor m_background = Qt::white;
    bool m_separatorFull = false;
    std::optional<int> m_separatorTop;
};
