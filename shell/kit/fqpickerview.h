#pragma once

#include "platform/ui/weakdelegate.h"

#include <QWidget>

#include <functional>
#include <optional>

class FQPickerView;
class PopoverFade;
class QLabel;
class QListWidget;
class QPushButton;

/// Where a picker choice stands: section = the left-hand entry, row = the right-hand
/// row or -1 while none is chosen.
struct FQIndexPath {
    int section = 0;
    int row = -1;
    bool operator==(const FQIndexPath &) const = default;
};

/// What a picker lists. The picker asks every question without checking first.
class FQPickerViewDataSource
{
public:
    virtual ~FQPickerViewDataSource();
    virtual int numberOfSectionsInPickerView(FQPickerView *picker) = 0;
    virtual int numberOfRowsInSection(FQPickerView *picker, int section) = 0;
    virtual QString titleForSection(FQPickerView *picker, int section) = 0;
    /// The address of the entry's icon, or the empty text.
    virtual QString iconForSection(FQPickerView *picker, int section) = 0;
    virtual QString titleForRow(FQPickerView *picker, int row, int section) = 0;
};

class FQPickerViewDelegate
{
public:
    virtual ~FQPickerViewDelegate();
    virtual void didSelectAtIndexPath(FQPickerView *picker, const FQIndexPath &indexPath);
};

/// A one- or two-level picker that fades in over a dimmed background inside a view
/// and goes when the background is touched: the left list chooses an entry, the
/// right list (two components) one of its rows. Both fade in and out in 0.35 s;
/// faded out, both are off the view. The data source and the delegate are held
/// weakly: one that is a QObject and has gone is no longer asked or told.
class FQPickerView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FQPickerView)
public:
    /// Loads an icon address into a cell's icon view (the image loader in the app).
    using IconLoader = std::function<void(QLabel *iconView, const QString &address)>;

    explicit FQPickerView(const QRect &frame, QWidget *parent = nullptr);
    ~FQPickerView() override;

    int numberOfComponents() const { return m_components; }
    void setNumberOfComponents(int components);
    /// Invalid (no value) until the first showing.
    std::optional<FQIndexPath> selectedIndexPath() const { return m_selected; }
    void setSelectedIndexPath(const FQIndexPath &indexPath) { m_selected = indexPath; }

    FQPickerViewDataSource *dataSource() const { return m_dataSource.get(); }
    void setDataSource(FQPickerViewDataSource *dataSource) { m_dataSource.set(dataSource); }
    FQPickerViewDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(FQPickerViewDelegate *delegate) { m_delegate.set(delegate); }
    static void setIconLoader(IconLoader loader);

    /// Null until the first showing.
    QPushButton *backgroundButton() const;
    PopoverFade *fade() const { return m_fade; }
    QListWidget *tableView1() const { return m_table1; }
    QListWidget *tableView2() const { return m_table2; }

    /// Shows the picker in @p view over a dimmed background; the rectangle and the
    /// flag are not used: the picker keeps its own frame.
    void presentPopoverFromRect(const QRect &rect, QWidget *view, bool animated);
    /// Fades out; both views leave when the fade has run its 0.35 s.
    void dismissPopoverAnimated(bool animated);

    /// A choice in the left or the right list (what a tap on a row does).
    void chooseSection(int section);
    void chooseRow(int row);

private:
    void reloadLeft();
    void reloadRight();
    QListWidget *makeList();

    WeakDelegate<FQPickerViewDataSource> m_dataSource;
    WeakDelegate<FQPickerViewDelegate> m_delegate;
    PopoverFade *m_fade;
    QListWidget *m_table1;
    QListWidget *m_table2 = nullptr;
    std::optional<FQIndexPath> m_selected;
    int m_components = 1;
};
