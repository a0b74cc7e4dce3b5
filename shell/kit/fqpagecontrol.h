#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

/// A page indicator: a row of dots, the current page's marked. With both dot
/// pictures set, every dot shows imageCurrent (current page) or imageNormal,
/// sized half the picture (they are drawn at double resolution); without them it
/// draws ordinary dots. A tap left or right of the middle moves one page.
class FQPageControl final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FQPageControl)
public:
    /// One dot: where it is and which picture it shows (null: an ordinary dot).
    struct Dot {
        QRect frame;
        bool current = false;
        QPixmap image;
    };
    static constexpr int kDotSize = 7;
    static constexpr int kDotSpacing = 10;

    explicit FQPageControl(QWidget *parent = nullptr);
    ~FQPageControl() override;

    int numberOfPages() const { return m_pages; }
    void setNumberOfPages(int pages);
    int currentPage() const { return m_current; }
    void setCurrentPage(int page);
    void updateCurrentPageDisplay();

    /// The colours of the ordinary dots: white, the other pages' translucent, by default
    /// (for a control over a picture); a light background needs darker ones.
    QColor pageIndicatorTintColor() const { return m_normalColour; }
    void setPageIndicatorTintColor(const QColor &colour);
    QColor currentPageIndicatorTintColor() const { return m_currentColour; }
    void setCurrentPageIndicatorTintColor(const QColor &colour);

    QPixmap imageNormal() const { return m_imageNormal; }
    void setImageNormal(const QPixmap &image);
    QPixmap imageCurrent() const { return m_imageCurrent; }
    void setImageCurrent(const QPixmap &image);

    /// Lays the dots out again with the pictures (nothing when neither is set).
    void updateDots();
    /// Width (n − 1) × 10 + n × half the current picture's width, height 36.
    QSize sizeForNumberOfPages(int pages) const;
    QList<Dot> dots() const { return m_dots; }

Q_SIGNALS:
    /// The member moved the page with a tap.
    void valueChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutDots();

    int m_pages = 0;
    int m_current = 0;
    QColor m_normalColour{255, 255, 255, 90};
    QColor m_currentColour{255, 255, 255};
    QPixmap m_imageNormal;
    QPixmap m_imageCurrent;
    QList<Dot> m_dots;
};
