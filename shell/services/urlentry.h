#pragma once

#include <QObject>
#include <QStringList>

class SingleInstance;

/// How opened URLs reach the app here: as command-line arguments (the desktop
/// starts "korvane %u"), or, when the app already runs, handed over by the second
/// start through the single-instance socket. Every URL goes to OpenUrlRouter.
///
/// main(): `UrlEntry urls; if (!urls.start(app.arguments())) return 0;` before the
/// launch, and `urls.deliverLaunchUrls();` once the launch sequence has run.
class UrlEntry final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UrlEntry)
public:
    explicit UrlEntry(QObject *parent = nullptr);
    ~UrlEntry() override;

    /// The arguments that are URLs ("scheme:..."), the program and options left out.
    static QStringList urlsFromArguments(const QStringList &arguments);

    /// Claims the single instance of this data folder. False when another instance
    /// runs: it has been handed this start's URLs, or it does not answer (a message
    /// says so on stderr); either way this process should end.
    bool start(const QStringList &arguments, const QString &instanceName = {});
    /// Routes the URLs this process was started with (once; later ones come from
    /// second starts as they arrive).
    void deliverLaunchUrls();

private:
    SingleInstance *m_instance = nullptr;
    QStringList m_launchUrls;
};
