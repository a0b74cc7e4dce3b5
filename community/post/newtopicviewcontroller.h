#pragma once

#include "newtopicviewcontrollerdelegate.h"

#include "platform/ui/weakdelegate.h"
#include "shell/ui/fqbaseviewcontroller.h"

#include <QImage>

class FQPlaceHolderTextView;
class QLabel;
class QPushButton;

/// The screen on which the member writes a post: at most 140 characters, at most one
/// photo, or both; sent as the multipart "feed" request. An accepted post is handed to
/// the opener and the screen closes.
class NewTopicViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewTopicViewController)
public:
    /// What the text view holds at most, and what a post may carry after trimming
    /// (UTF-16 units).
    static constexpr int kTextViewLimit = 240;
    static constexpr int kPostLimit = 140;
    /// JPEG data longer than this is compressed again.
    static constexpr qsizetype kRecompressAbove = 1049599;

    explicit NewTopicViewController(QWidget *parent = nullptr);
    ~NewTopicViewController() override;

    void setDelegate(NewTopicViewControllerDelegate *delegate) { m_delegate = delegate; }
    /// The chosen photo (tests and the picker).
    void setPhoto(const QImage &photo);
    QImage photo() const { return m_photoImageOrignal; }

    /// The JPEG data sent for @p photo: Qt's quality 100, and when that is longer than
    /// kRecompressAbove, once more at recompressionQuality() of its length.
    static QByteArray jpegData(const QImage &photo);
    /// Qt's quality for data of @p length bytes: 1024 / ⌊length / 1024⌋ in single
    /// precision, times 100 with the fraction dropped.
    static int recompressionQuality(qsizetype length);

    /// Back: asks first while there is text or a photo.
    void dismiss();
    /// Sends the post.
    void postAction();
    void openAlbumAction();
    void deletePhotoAction();
    void showPhotoDetailAction();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;
    /// A tap on the background puts the keyboard away.
    void mousePressEvent(QMouseEvent *event) override;

private:
    /// The text view gives up the keyboard (the screen takes the focus).
    void endEditing() { setFocus(); }
    void buildViews();
    void placeViews();
    void textChanged();
    void sendReplied(const ReplyValue &reply, const QString &text, bool withPhoto);

    WeakDelegate<NewTopicViewControllerDelegate> m_delegate;
    QImage m_photoImageOrignal;
    FQPlaceHolderTextView *m_textView = nullptr;
    QLabel *m_titleLabel = nullptr;
    QWidget *m_photoView = nullptr;
    QLabel *m_photoImageView = nullptr;
    QLabel *m_textCountLabel = nullptr;
    QPushButton *m_albumBtn = nullptr;
    QPushButton *m_postBtn = nullptr;
    QPushButton *m_backBtn = nullptr;
};
