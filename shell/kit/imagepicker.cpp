/*
 * Takes one picture from choice to callback as a chain of asynchronous steps. present() creates
 * the picker and opens the chooser, whose path goes to fileChosen(); that starts a background
 * read, and its image goes to photoRead(), which hands it over or opens the crop. An empty path, a
 * cancelled read, a failed read and the crop's two outcomes each call their handler if one is set,
 * then end in finish(). The picker is a child of the view, so its life is bounded by the view's.
 */
#include "imagepicker.h"

#include "shell/kit/albumpicker.h"
#include "shell/kit/squarecropview.h"

#include "platform/ui/imageloader.h"
#include "platform/ui/progresshud.h"

namespace {

// Returned by reference so that setFileChooser() can assign to it; while it is empty, present()
// falls back to the album.
ImagePicker::FileChooser &fileChooser()
{
    static ImagePicker::FileChooser chooser;
    return chooser;
}

/// The member's album inside the window; the path chosen, or the empty text on cancel.
void openAlbum(QWidget *over, std::function<void(const QString &)> done)
{
    QWidget *window = over->window();
    auto *album = new AlbumPicker(window);
    // Both outcomes share this closure. It runs inside the album's own signal, so the album is
    // hidden at once but deleted later, after the signal has returned.
    const auto finish = [album, done](const QString &path) {
        album->hide();
        album->deleteLater();
        done(path);
    };
    QObject::connect(album, &AlbumPicker::chosen, album, finish);
    QObject::connect(album, &AlbumPicker::cancelled, album, [finish] { finish(QString()); });
    album->show();
    album->raise();
}

} // namespace

bool ImagePicker::isSourceTypeAvailable(Source source)
{
    return source == Source::PhotoLibrary;
}

void ImagePicker::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

ImagePicker::ImagePicker(QWidget *view, Handlers handlers)
    : QObject(view)
    , m_view(view)
    , m_handlers(std::move(handlers))
{
}

ImagePicker *ImagePicker::present(Source source, QWidget *view, Handlers handlers)
{
    if (!isSourceTypeAvailable(source) || !view)
        return nullptr;
    auto *picker = new ImagePicker(view, std::move(handlers));
    // The chooser may answer after the view, and the picker with it, has been destroyed; the guard
    // then turns the answer into nothing.
    QPointer<ImagePicker> guard(picker);
    auto done = [guard](const QString &path) {
        if (guard)
            guard->fileChosen(path);
    };
    if (fileChooser())
        fileChooser()(view, done);
    else
        openAlbum(view, done);
    // A chooser that answers at once with an empty path has already scheduled the picker's
    // deletion here. The pointer stays valid until control returns to the event loop, so a caller
    // keeping it longer needs a QPointer.
    return picker;
}

ImagePicker::~ImagePicker()
{
    if (m_progress)
        m_progress->hideAnimated(false);
}

void ImagePicker::fileChosen(const QString &path)
{
    if (path.isEmpty()) {
        if (m_handlers.cancelled)
            m_handlers.cancelled();
        finish();
        return;
    }
    // A camera's photo takes a second or more to decode: never on the main thread. The
    // overlay takes the view's touches meanwhile, all but its own cancel: the member can
    // always walk away from a read, which then stops, as it does when the screen goes.
    m_progress = m_view ? ProgressHUD::showHUDAddedTo(m_view, true) : nullptr;
    if (m_progress) {
        m_progress->setCancelButtonText(QStringLiteral("取消"));
        connect(m_progress.data(), &ProgressHUD::cancelRequested, this, &ImagePicker::readCancelled);
    }
    ImageLoader::shared().run(
        this, [path](const std::atomic_bool &wanted) { return PhotoReader::photo(path, wanted); },
        [this](const QImage &image) { photoRead(image); });
}

void ImagePicker::readCancelled()
{
    // The read is identified by the same pointer that was passed to run().
    ImageLoader::shared().cancel(this);
    if (m_progress)
        m_progress->hideAnimated(false);
    if (m_handlers.cancelled)
        m_handlers.cancelled();
    finish();
}

void ImagePicker::photoRead(const QImage &image)
{
    if (m_progress)
        m_progress->hideAnimated(false);
    if (image.isNull() || !m_view) {
        if (m_handlers.unreadable)
            m_handlers.unreadable();
        finish();
        return;
    }
    if (!m_handlers.allowsEditing) {
        if (m_handlers.picked)
            m_handlers.picked(image);
        finish();
        return;
    }
    // The crop is parented to the window, not to the view, so deleting the picker does not delete
    // it: finish() has to.
    auto *crop = new SquareCropView(image, m_view->window());
    m_crop = crop;
    connect(crop, &SquareCropView::chosen, this, [this](const QImage &edited) {
        if (m_handlers.picked)
            m_handlers.picked(edited);
        finish();
    });
    connect(crop, &SquareCropView::cancelled, this, [this] {
        if (m_handlers.cancelled)
            m_handlers.cancelled();
        finish();
    });
    crop->show();
    crop->raise();
}

void ImagePicker::finish()
{
    if (m_crop) {
        m_crop->hide();
        m_crop->deleteLater();
    }
    // Deferred because finish() is reached from signals of the crop and the overlay and from
    // lambdas that still use this object.
    deleteLater();
}
