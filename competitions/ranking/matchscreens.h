#pragma once

#include "competitions/models/matchinfo.h"
#include "shell/ui/fqbaseviewcontroller.h"

/// A screen opened with one competition: plain construction, then setMatch() before
/// it is pushed. Second-level screens hide the main tab bar while shown.
class MatchViewController : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MatchViewController)
public:
    ~MatchViewController() override;

    MatchInfoPtr match() const { return m_match; }
    void setMatch(const MatchInfoPtr &match) { m_match = match; }

    /// Shows or hides the app's main tab bar (the one the application delegate holds,
    /// else the one @p screen sits in).
    static void setMainTabBarVisible(ViewController *screen, bool visible);
    /// The logical screen size of the window this screen is in (the configured one before that).
    QSize screenSize() const { return screenSizeOf(this); }
    static QSize screenSizeOf(const QWidget *screen);
    /// The pending-upload check of a screen coming into sight: when the day map differs
    /// from what the service last accepted, the walking home screen uploads.
    static void checkPendingUpload(ViewController *from);

protected:
    explicit MatchViewController(QWidget *parent = nullptr);

    void viewWillAppear(bool animated) override;

private:
    MatchInfoPtr m_match;
};
