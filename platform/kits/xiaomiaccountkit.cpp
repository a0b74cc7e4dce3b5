/*
 * Records each account call and passes its answer, when one is due, to the delegate on a later
 * event-loop pass, never from inside the call. create() asks the installed factory first. A client
 * copies the process-wide switch when constructed, so later changes leave it as it was.
 */
#include "xiaomiaccountkit.h"

#include "platform/mainqueue.h"
#include "platform/timer.h"

#include <QCoreApplication>

namespace {

XiaomiAccountKit::Factory &factory()
{
    static XiaomiAccountKit::Factory made;
    return made;
}

bool &answersByItself()
{
    static bool on = false;
    return on;
}
} // namespace

XiaomiAccountKit::XiaomiAccountKit(const QString &appId, const QUrl &redirect, XiaomiAccountKitDelegate *delegate)
    : m_appId(appId)
    , m_redirect(redirect)
    , m_delegate(delegate)
    , m_answersByItself(answersByItself())
{
}

// Pending answers share this flag, so they can still read it after the client is gone and then
// skip the delegate.
XiaomiAccountKit::~XiaomiAccountKit()
{
    *m_alive = false;
}

std::unique_ptr<XiaomiAccountKit> XiaomiAccountKit::create(const QString &appId, const QUrl &redirect,
                                                           XiaomiAccountKitDelegate *delegate)
{
    if (factory())
        return factory()(appId, redirect, delegate);
    return std::make_unique<XiaomiAccountKit>(appId, redirect, delegate);
}

// An empty factory brings the default client back, since create() tests it before calling.
void XiaomiAccountKit::setFactory(Factory made)
{
    factory() = std::move(made);
}

void XiaomiAccountKit::setAnswersByItself(bool on)
{
    answersByItself() = on;
}

void XiaomiAccountKit::login(const QStringList &permissions)
{
    record(QStringLiteral("login"), {permissions});
    answerLater([](XiaomiAccountKitDelegate *delegate) { delegate->xiaomiLoginFinished(); }, false);
}

void XiaomiAccountKit::applyPassCode(const QStringList &permissions)
{
    record(QStringLiteral("applyPassCode"), {permissions});
    // Counts per client, even when no answer follows: the first request takes dev-code-1, the
    // second dev-code-2.
    const QString code = QStringLiteral("dev-code-%1").arg(++m_codes);
    answerLater([code](XiaomiAccountKitDelegate *delegate) { delegate->xiaomiDidReceiveCode(code); }, false);
}

void XiaomiAccountKit::logout()
{
    record(QStringLiteral("logout"));
    answerLater([](XiaomiAccountKitDelegate *delegate) { delegate->xiaomiLoggedOut(); }, true);
}

void XiaomiAccountKit::answerLater(std::function<void(XiaomiAccountKitDelegate *)> answer, bool always)
{
    if (!m_delegate || (!always && !m_answersByItself))
        return;
    // Captures no this, which may be gone by then; the raw delegate must outlive the client.
    auto run = [alive = m_alive, delegate = m_delegate, answer] {
        if (*alive)
            answer(delegate);
    };
    if (always)
        MainQueue::async(std::move(run));
    else
        Timer::singleShot(kAnswerDelay, QCoreApplication::instance(), std::move(run));
}
