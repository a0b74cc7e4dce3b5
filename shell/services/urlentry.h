#pragma once

#include <QObject>
#include <QStringList>

class SingleInstance;

/// How opened URLs reach the app here: as command-line arguments (the desktop
/// starts "korvane %u"), or, when the app already runs, handed over by the second
/// start through the single-instance socket. Every URL goes to OpenUrlRouter.
///
/// main(): `UrlEntry urls;` and `urls.start(app.arguments())` before the launch (any
/// outcome but Run ends the process), `urls.deliverLaunchUrls();` once the launch
/// sequence has run.
class UrlEntry final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UrlEntry)
public:
    explicit UrlEntry(QObject *parent = nullptr);
    ~UrlEntry() override;

    /// The arguments that are URLs ("scheme:..."), the program and options left out.
    static QStringList urlsFromArguments(const QStringList &arguments);

    enum class Start {
        Run,        ///< this process is the app of its data folder
        HandedOver, ///< another instance runs and took this start's URLs: end quietly
        Busy,       ///< another instance holds the folder but does not answer: end with an error
    };
    /// Claims the single instance of this data folder (Busy also says so on stderr).
    Start start(const QStringList &arguments, const QString &instanceName = {});
    /// Routes the URLs this process was started with (once; later ones come from
    /// second starts as they arrive).
    void deliverLaunchUrls();

private:
    SingleInstance *m_instance = nullptr;
    QStringList m_launchUrls;
};
