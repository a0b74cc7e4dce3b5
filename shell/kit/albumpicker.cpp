#include "albumpicker.h"

#include "photoreader.h"

#include "platform/refresh/dragscrollview.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/shownlabel.h"

#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStandardPaths>

#include <atomic>

namespace {

constexpr int kThumbnailSide = 160;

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

    // The grid is shown at once, each cell grey until its thumbnail comes from the
    // loader's decode threads: a folder of huge photos takes seconds to decode.
    const QDir dir(folder.isNull() ? picturesFolder() : folder);
    const QFileInfoList files = dir.entryInfoList(pictureFilters(), QDir::Files | QDir::Readable, QDir::Time);
    for (const QFileInfo &file : files) {
        if (m_paths.size() >= kMaxShown)
            break;
        const QString path = file.absoluteFilePath();
        // Only the header is read here, so a file that is no picture, or one too large,
        // never gets a cell.
        if (!PhotoReader::takes(QImageReader(path).size()))
            continue;
        auto *cell = new QPushButton(m_grid->contentView());
        cell->setObjectName(QStringLiteral("albumCell"));
        connect(cell, &QPushButton::clicked, this, [this, path] {
            stopLoading();
            Q_EMIT chosen(path);
        });
        QPointer<QPushButton> shown(cell);
        m_loader->run(cell, [path](const std::atomic_bool &wanted) { return PhotoReader::thumbnail(path, kThumbnailSide, wanted); }, [shown](const QImage &image) {
            if (shown && !image.isNull())
                shown->setIcon(QIcon(QPixmap::fromImage(image)));
        });
        m_paths << path;
        m_cells << cell;
    }
    m_empty->setVisible(m_paths.isEmpty());
    if (window)
        setGeometry(window->rect());
    layoutViews();
}

AlbumPicker::~AlbumPicker()
{
    stopLoading();
}

void AlbumPicker::stopLoading()
{
    // Thumbnails not begun never begin, those under way stop at their next read, and none
    // lands on a cell afterwards: the picture chosen is read next, with every core free.
    if (m_loader) {
        for (QPushButton *cell : std::as_const(m_cells))
            m_loader->cancel(cell);
    }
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
