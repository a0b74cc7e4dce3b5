#pragma once

#include "shell/kit/imagepicker.h"
#include "support/testpictures.h"

#include <QColor>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>

/// A photo file in a folder of its own, which the image picker gives in place of the
/// album's choice while this lives: by default a 48 MP camera's JPEG (8000 x 6000), which
/// the picker takes at 4000 x 3000. Header-only: for programs that link the app library.
struct CameraPhoto {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("IMG_0001.jpg"));

    explicit CameraPhoto(const QByteArray &file = TestPictures::flatJpeg(QSize(8000, 6000), kColour))
    {
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(file);
        ImagePicker::setFileChooser([this](QWidget *, std::function<void(const QString &)> done) { done(path); });
    }
    ~CameraPhoto() { ImagePicker::setFileChooser(nullptr); }
    Q_DISABLE_COPY_MOVE(CameraPhoto)

    /// The default photo's colour and the size the picker takes it at.
    static constexpr QColor kColour{0x3d, 0x8e, 0xd8};
    static constexpr QSize kTaken{4000, 3000};
};
