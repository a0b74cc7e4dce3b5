#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class DragScrollView;
class ImageLoader;
class QLabel;
class QPushButton;

/// The member's photo album inside the app's window, as a phone shows it: the pictures of
/// a folder (the member's pictures folder by default), newest first, as a grid of square
/// thumbnails under a title bar with a cancel button. A tap on a thumbnail chooses it.
/// The grid shows at once; each thumbnail fills in when the image loader's decode threads
/// have made it; a choice, a cancel or closing the picker stops what is left.
class AlbumPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlbumPicker)
public:
    static constexpr int kColumns = 4;
    static constexpr int kGap = 2;
    static constexpr int kBarHeight = 64;
    /// At most this many of the newest pictures are shown.
    static constexpr int kMaxShown = 120;

    /// Covers @p window; a null @p folder text means the member's pictures folder.
    explicit AlbumPicker(QWidget *window, const QString &folder = QString());
    ~AlbumPicker() override;

    /// The member's pictures folder.
    static QString picturesFolder();
    /// The pictures shown, newest first.
    QStringList paths() const { return m_paths; }
    /// The cell of the picture at @p index: no icon until its thumbnail is made.
    QPushButton *cell(int index) const;

Q_SIGNALS:
    void chosen(const QString &path);
    void cancelled();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Ends the thumbnails' work: on a choice, a cancel, or when the picker goes.
    void stopLoading();
    void layoutViews();
    void layoutGrid();

    QStringList m_paths;
    QList<QPushButton *> m_cells;
    DragScrollView *m_grid;
    QLabel *m_empty;
    // Decodes the thumbnails off the main thread.
    QPointer<ImageLoader> m_loader;
};
