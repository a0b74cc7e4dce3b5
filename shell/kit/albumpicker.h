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
/// The picker opens at once, reading no file: the image loader's decode threads read each
/// file's header, and a picture's grey cell joins the grid as soon as the headers of the
/// files before it are known (the order never changes under the member's finger), then
/// fills in when its thumbnail is made. Headers are read only until the grid is full; a
/// choice, a cancel or closing the picker stops what is left. What was learnt of a file (its
/// header, its thumbnail) is kept for the run, by the file's path, identity (device and
/// inode), size and modification time: a later opening shows those cells at once, and a
/// file changed or replaced is read again.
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
    /// The pictures shown so far, newest first.
    QStringList paths() const { return m_paths; }
    /// The cell of the picture at @p index: no icon until its thumbnail is made.
    QPushButton *cell(int index) const;

Q_SIGNALS:
    void chosen(const QString &path);
    void cancelled();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    /// A file whose header is being read, with the cell it gets if it is a picture.
    struct Candidate {
        QString path;
        QString key; // the file as it is now; empty when it cannot be looked at
        QPushButton *cell;
        enum class Header { Asked, Picture, NoPicture } header = Header::Asked;
    };

    // Asks the headers of the next files, as many as the grid still has room for (those
    // known already are known at once).
    void askHeaders();
    void headerRead(QPushButton *cell, bool picture);
    // Moves the files whose headers, and those of every file before them, are known to
    // the grid (the pictures) or out (the rest).
    void showKnownCells();
    // Ends the loader's work: on a choice, a cancel, or when the picker goes.
    void stopLoading();
    void layoutViews();
    void layoutGrid();

    QStringList m_files; // the folder's picture files, newest first
    qsizetype m_nextFile = 0;
    QList<Candidate> m_asked; // in the folder's order
    bool m_stopped = false;
    QStringList m_paths;
    QList<QPushButton *> m_cells;
    DragScrollView *m_grid;
    QLabel *m_empty;
    // Decodes the thumbnails off the main thread.
    QPointer<ImageLoader> m_loader;
};
