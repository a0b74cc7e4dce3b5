#include "albumpicker.h"

#include "photoreader.h"

#include "platform/refresh/dragscrollview.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/shownlabel.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStandardPaths>

#include <atomic>

#include <sys/stat.h>

namespace {

constexpr int kThumbnailSide = 160;
// The thumbnails kept for the run: more than a full grid's (about 100 KiB each).
constexpr int kKeptBytes = 16 * 1024 * 1024;

/// What an opening learnt of a file, for the next ones: whether it is a picture, and its
/// thumbnail once made (a null one: none could be made).
struct KeptFile {
    bool picture = false;
    bool thumbnailMade = false;
    QImage thumbnail;
};

// Main thread only; images, not pixmaps, so that it may outlive the application object.
QCache<QString, KeptFile> &keptFiles()
{
    static QCache<QString, KeptFile> kept(kKeptBytes);
    return kept;
}

void keepAlbumFile(const QString &key, const KeptFile &file)
{
    if (!key.isEmpty())
        keptFiles().insert(key, new KeptFile(file), int(std::max<qsizetype>(1024, file.thumbnail.sizeInBytes())));
}

// The file at @p path as it is now: its path, device and inode, size and modification time.
QString albumFileKey(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1|%2:%3|%4|%5.%6")
        .arg(path)
        .arg(quint64(st.st_dev))
        .arg(quint64(st.st_ino))
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec));
}

const QStringList &pictureFilters()
{
    static const QStringList filters{QStringLiteral("*.png"),  QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                     QStringLiteral("*.bmp"),  QStringLiteral("*.gif"), QStringLiteral("*.webp"),
                                     QStringLiteral("*.PNG"),  QStringLiteral("*.JPG"), QStringLiteral("*.JPEG")};
    return filters;
}

} // namespace

AlbumPicker::AlbumPicker(QWidget *window, const QString &folder)
    : QWidget(window)
    , m_grid(new DragScrollView(this))
    , m_empty(new ShownLabel(QStringLiteral("相册里还没有照片"), this))
    , m_loader(&ImageLoader::shared())
{
    setObjectName(QStringLiteral("albumPicker"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#albumPicker { background: white; }"
                                 " QPushButton#albumCell { border: none; background: #f2f2f2; }"));

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("albumBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#albumBar { background: #20c1d7; }"));
    bar->setGeometry(0, 0, 375, kBarHeight);
    auto *title = new ShownLabel(QStringLiteral("相册"), bar);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 17px;"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), bar);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 16px; border: none; background: transparent; }"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        stopLoading();
        Q_EMIT cancelled();
    });

    m_grid->setObjectName(QStringLiteral("albumGrid"));
    m_empty->setObjectName(QStringLiteral("emptyLabel"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(QStringLiteral("color: #999999; font-size: 15px;"));

    // Listing the folder reads no file; the headers are read on the loader's threads, where
    // a camera folder's files (some with megabytes before their picture's size) take as
    // long as they take.
    const QDir dir(folder.isNull() ? picturesFolder() : folder);
    const QFileInfoList files = dir.entryInfoList(pictureFilters(), QDir::Files | QDir::Readable, QDir::Time);
    for (const QFileInfo &file : files)
        m_files << file.absoluteFilePath();
    showKnownCells();
    if (window)
        setGeometry(window->rect());
    layoutViews();
}

AlbumPicker::~AlbumPicker()
{
    stopLoading();
}

void AlbumPicker::askHeaders()
{
    while (!m_stopped && m_nextFile < m_files.size() && m_cells.size() + m_asked.size() < kMaxShown) {
        const QString path = m_files.at(m_nextFile++);
        auto *cell = new QPushButton(m_grid->contentView());
        cell->setObjectName(QStringLiteral("albumCell"));
        cell->hide();
        connect(cell, &QPushButton::clicked, this, [this, path] {
            stopLoading();
            Q_EMIT chosen(path);
        });
        const QString key = albumFileKey(path);
        m_asked.append({path, key, cell});
        if (const KeptFile *kept = keptFiles().object(key)) {
            m_asked.last().header = kept->picture ? Candidate::Header::Picture : Candidate::Header::NoPicture;
            continue;
        }
        // Only the header: a file that is no picture, or one too large, never gets a cell.
        // The cell is the key: it goes with the picker, which takes the answer with it.
        m_loader->runTask(
            cell, [path](const std::atomic_bool &wanted) { return QVariant(PhotoReader::isPicture(path, wanted)); },
            [this, cell](const QVariant &picture) { headerRead(cell, picture.toBool()); });
    }
}

void AlbumPicker::headerRead(QPushButton *cell, bool picture)
{
    for (Candidate &candidate : m_asked) {
        if (candidate.cell != cell)
            continue;
        candidate.header = picture ? Candidate::Header::Picture : Candidate::Header::NoPicture;
        if (!keptFiles().contains(candidate.key))
            keepAlbumFile(candidate.key, {picture, false, {}});
    }
    showKnownCells();
}

void AlbumPicker::showKnownCells()
{
    bool added = false;
    // Files refused make room for the next ones, which may be known already.
    do {
        while (!m_asked.isEmpty() && m_asked.first().header != Candidate::Header::Asked) {
            const Candidate known = m_asked.takeFirst();
            if (known.header == Candidate::Header::NoPicture) {
                delete known.cell;
                continue;
            }
            m_paths << known.path;
            m_cells << known.cell;
            known.cell->show();
            added = true;
            const KeptFile *kept = keptFiles().object(known.key);
            if (kept && kept->thumbnailMade) {
                if (!kept->thumbnail.isNull())
                    known.cell->setIcon(QIcon(QPixmap::fromImage(kept->thumbnail)));
                continue;
            }
            QPointer<QPushButton> shown(known.cell);
            m_loader->run(
                known.cell,
                [path = known.path](const std::atomic_bool &wanted) { return PhotoReader::thumbnail(path, kThumbnailSide, wanted); },
                [shown, key = known.key](const QImage &image) {
                    keepAlbumFile(key, {true, true, image});
                    if (shown && !image.isNull())
                        shown->setIcon(QIcon(QPixmap::fromImage(image)));
                });
        }
        askHeaders();
    } while (!m_asked.isEmpty() && m_asked.first().header != Candidate::Header::Asked);
    m_empty->setVisible(m_cells.isEmpty() && m_asked.isEmpty());
    if (added)
        layoutGrid();
}

void AlbumPicker::stopLoading()
{
    // Headers and thumbnails not begun never begin, those under way stop at their next
    // read, and none lands on the picker afterwards: the picture chosen is read next, with
    // every core free.
    m_stopped = true;
    if (!m_loader)
        return;
    for (QPushButton *cell : std::as_const(m_cells))
        m_loader->cancel(cell);
    for (const Candidate &candidate : std::as_const(m_asked))
        m_loader->cancel(candidate.cell);
}

QString AlbumPicker::picturesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

QPushButton *AlbumPicker::cell(int index) const
{
    return m_cells.value(index);
}

void AlbumPicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutViews();
}

void AlbumPicker::layoutViews()
{
    if (auto *bar = findChild<QWidget *>(QStringLiteral("albumBar"))) {
        bar->setGeometry(0, 0, width(), kBarHeight);
        // Below the status strip: the title centred, cancel at the right.
        bar->findChild<QLabel *>(QStringLiteral("titleLabel"))->setGeometry(70, 20, width() - 140, 44);
        bar->findChild<QPushButton *>(QStringLiteral("cancelButton"))->setGeometry(width() - 64, 20, 60, 44);
    }
    m_grid->setGeometry(0, kBarHeight, width(), std::max(0, height() - kBarHeight));
    m_empty->setGeometry(0, kBarHeight, width(), 120);
    layoutGrid();
}

void AlbumPicker::layoutGrid()
{
    const int side = std::max(1, (width() - (kColumns - 1) * kGap) / kColumns);
    for (int i = 0; i < m_cells.size(); ++i) {
        const int row = i / kColumns;
        const int column = i % kColumns;
        m_cells.at(i)->setGeometry(column * (side + kGap), row * (side + kGap), side, side);
        m_cells.at(i)->setIconSize(QSize(side, side));
    }
    const int rows = int((m_cells.size() + kColumns - 1) / kColumns);
    m_grid->setContentLength(std::max(0, rows * (side + kGap) - kGap));
    m_grid->springBack();
}

#include "moc_albumpicker.cpp"
