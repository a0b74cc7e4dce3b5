#pragma once

#include "platform/web/webaccess.h"

#include <QObject>
#include <QPointer>

class HttpAccessManager;
class QNetworkReply;

/// A reply of the app's HTTP stack as the app sees it. It is the network reply's child: the
/// manager destroying its replies destroys it too; the app letting it go lets the reply go.
class StackReply final : public WebReply
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StackReply)
public:
    explicit StackReply(QNetworkReply *reply);
    ~StackReply() override;

    int httpStatus() const override;
    bool failed() const override;
    QString errorString() const override;
    QByteArray rawHeader(const QByteArray &name) const override;
    qint64 declaredLength() const override;
    QByteArray takeBody() override;
    void abort() override;

private:
    QPointer<QNetworkReply> m_reply;
};

/// One WebAccess's stack: an HttpAccessManager of its own.
class StackBackend final : public WebBackend
{
public:
    explicit StackBackend(QObject *parent);
    ~StackBackend() override;

    WebReply *send(const QByteArray &method, const WebRequest &request, const QByteArray &body) override;
    void setDiskCache(const QString &folder, qint64 maxBytes) override;
    int openConnections() const override;

private:
    QPointer<HttpAccessManager> m_manager;
};

/// The network plugin's root object: Qt's network module is linked here only.
class NetworkPlugin final : public QObject, public WebAccessPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KorvaneWebAccessPlugin_iid)
    Q_INTERFACES(WebAccessPlugin)
public:
    std::unique_ptr<WebBackend> createBackend(QObject *parent) override;
    bool systemSaysReachable() override;
};
