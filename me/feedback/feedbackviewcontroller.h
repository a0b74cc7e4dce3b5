#pragma once

#include "shell/ui/fqbaseviewcontroller.h"
#include "shell/widgets/customimageview.h"

#include <QImage>
#include <QList>

class FQPlaceHolderTextView;
class InputViewHost;
class DatePickerView;
class QLineEdit;
class QPushButton;

/// The feedback form: a text of at most 500 characters, a contact number, when the problem
/// happened and up to four photos, sent through the feedback kit. The form pops once the
/// text and every photo were accepted; otherwise it keeps what was not sent (a text accepted
/// is not sent again) and says what failed.
class FeedBackViewController final : public FQBaseViewController, public CustomImageViewDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeedBackViewController)
public:
    explicit FeedBackViewController(QWidget *parent = nullptr);
    ~FeedBackViewController() override;

    /// The attached photos, in the order they were added.
    QList<QImage> imageArray() const;
    /// Appends a picked photo (at most four) and refreshes the photo row.
    void addPhoto(const QImage &image);
    /// Removes photo @p index (0 to 3) and refreshes the photo row.
    void deletePhoto(int index);
    /// Validates and sends.
    void submitFeedContent();
    /// The photo action sheet ("选择照片": "从相册中选择").
    void addPhotoBtnClicked();
    /// Lowers the view when raised and ends all editing.
    void tapHandle();
    void onHappenTimeClicked();
    void onChangeTelephoneBtnClicked();
    /// Each time the keyboard comes up: the number can be changed again.
    void keyBoardHiddenHandle();
    /// The form's top under the title bar: below 0 while raised on a small screen.
    int formTop() const;

    void finishClickImageViewWithImage(const QPixmap &image) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Photo {
        int id;
        QImage image;
    };
    void refreshPhotoUI();
    void contactRecord(bool sending);
    void raiseView();
    void lowerView();
    void moveForm(int top);
    bool isSmallScreen() const;
    void messageDone();
    void layoutForm();

    QWidget *m_formClip = nullptr;
    QWidget *m_form = nullptr;
    FQPlaceHolderTextView *m_contentTextView = nullptr;
    QLineEdit *m_telephoneTextField = nullptr;
    QPushButton *m_telephoneBtn = nullptr;
    QLineEdit *m_happenTimeTextField = nullptr;
    QWidget *m_btnContentView = nullptr;
    QPushButton *m_addPhotoBtn = nullptr;
    QList<QPushButton *> m_deleteButtons;
    QList<CustomImageView *> m_photoViews;
    InputViewHost *m_timeHost = nullptr;
    DatePickerView *m_timePicker = nullptr;

    // Where the form is headed: 0, or the raised offset on a small screen.
    int m_formOffset = 0;
    QList<Photo> m_photos;
    int m_nextPhotoId = 0;
    bool m_textSent = false;
    // The sending under way: results still awaited, and what failed.
    int m_pending = 0;
    bool m_textFailed = false;
    bool m_photoFailed = false;
    bool m_sendingPhotos = false;
};
