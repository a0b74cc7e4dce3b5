#pragma once

#include "shell/kit/photoreader.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>

class ProgressHUD;
class QWidget;

/// Picks a picture for the member, with the square crop unless the caller turns it off: from the
/// member's album (the pictures folder, shown inside the window) or, where a camera exists, from the camera. Results come through
/// the callbacks; the picker deletes itself when done.
///
/// The file chosen is read on the image loader's decode threads, scaled down to the most
/// any decode of the app may allocate (PhotoReader::photo), while a progress overlay covers
/// the view; the picture comes back on the main thread. The overlay's 取消 stops the read
/// and reports a cancel; a view gone meanwhile takes the picker with it: the read stops
/// and no callback is made.
class ImagePicker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImagePicker)
public:
    /// A file declaring more pixels than this is refused before it is decoded.
    static constexpr qint64 kMaxPixels = PhotoReader::kMaxPixels;
    enum class Source { PhotoLibrary, Camera };

    struct Handlers {
        std::function<void(const QImage &edited)> picked;
        std::function<void()> cancelled;
        /// The chosen file cannot be read as a picture, or declares too many pixels.
        std::function<void()> unreadable;
        /// false: the whole picture is handed over, without the square crop.
        bool allowsEditing = true;
    };
    /// Chooses a file and calls back with its path, or the empty text on cancel.
    using FileChooser = std::function<void(QWidget *over, std::function<void(const QString &path)> done)>;

    /// No camera is reachable on this system.
    static bool isSourceTypeAvailable(Source source);
    /// Opens the picker over @p view; nothing happens for a source that is not available.
    static ImagePicker *present(Source source, QWidget *view, Handlers handlers);
    /// Tests: replaces the album (nullptr restores it).
    static void setFileChooser(FileChooser chooser);

    ~ImagePicker() override;

    /// The crop step currently shown, if any.
    QWidget *cropView() const { return m_crop; }
    /// The overlay shown while the chosen file is read, if any.
    ProgressHUD *progressView() const { return m_progress; }

private:
    ImagePicker(QWidget *view, Handlers handlers);
    void fileChosen(const QString &path);
    void photoRead(const QImage &image);
    void readCancelled();
    void finish();

    QPointer<QWidget> m_view;
    Handlers m_handlers;
    QPointer<QWidget> m_crop;
    QPointer<ProgressHUD> m_progress;
};
