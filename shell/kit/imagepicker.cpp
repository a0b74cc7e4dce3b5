#include "imagepicker.h"

#include "shell/kit/squarecropview.h"

#include <QFileDialog>
#include <QImageReader>
#include <QStandardPaths>

namespace {

ImagePicker::FileChooser &fileChooser()
{
    static ImagePicker::FileChooser chooser;
    return chooser;
}

void openFileDialog(QWidget *over, std::function<void(const QString &)> done)
{
    auto *dialog = new QFileDialog(over ? over->window() : nullptr, QStringLiteral("从相册选取"),
                                   QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                   QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString &path) {
        *answered = true;
        done(path);
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [done, answered](int) {
        if (!*answered)
            done(QString());
    });
    dialog->open();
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
    QPointer<ImagePicker> guard(picker);
    auto done = [guard](const QString &path) {
        if (guard)
            guard->fileChosen(path);
    };
    if (fileChooser())
        fileChooser()(view, done);
    else
        openFileDialog(view, done);
    return picker;
}

void ImagePicker::fileChosen(const QString &path)
{
    if (path.isEmpty()) {
        if (m_handlers.cancelled)
            m_handlers.cancelled();
        finish();
        return;
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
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
    deleteLater();
}
