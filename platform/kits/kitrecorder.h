#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <chrono>

/// The memory of a kit whose default implementation only records its calls.
class KitRecorder
{
public:
    struct Call {
        QString method;
        QVariantList arguments;
    };

    QList<Call> calls() const { return m_calls; }
    /// The names of the calls made so far, in order.
    QStringList methods() const;
    void clear() { m_calls.clear(); }

protected:
    /// How long a kit that answers by itself (the configuration's [kits] cloudKitsAnswer) takes
    /// to answer, as a member's visit to the other app would.
    static constexpr std::chrono::milliseconds kAnswerDelay{800};

    ~KitRecorder() = default;
    void record(const QString &method, const QVariantList &arguments = {});

private:
    QList<Call> m_calls;
};
