#pragma once

#include "pedometerstore.h"

#include <QList>
#include <QString>

/// The steps kept for a member's next sign-in when they sign out, or are signed out, with steps
/// the service has not accepted: one file a member ("unsentSteps-<user id>.json"), so another
/// member's sign-in leaves them. Its days are the store file's days, in the same form.
///
/// A kept day is sent only once the service's own figures of that day are merged into it:
/// the service may hold more of it than the phone, from an upload whose answer was lost or
/// from the member's other phone.
struct KeptSteps
{
    /// How long a kept file is kept: a kept day merged with the service's is safe to send
    /// however late, and a member may stay away for weeks.
    static constexpr qint64 kLongestSeconds = 31 * 86400;

    /// The member's days as the phone held them: merged with the service's half hour by half
    /// hour, the larger figure of each.
    QList<StepDay> days;
    /// Steps walked while the member's summary was still awaited: the service never saw them,
    /// so they are added to the merged days. Each batch carries its mark (carried), which the
    /// day it is added to keeps: added twice, it counts once.
    QList<StepDay> walked;

    bool isEmpty() const { return days.isEmpty() && walked.isEmpty(); }
    /// The dates (yyyyMMdd) of the kept days, each once, in ascending order.
    QList<int> dates() const;
    /// Takes the kept steps of the dates in @p dates out of these.
    KeptSteps take(const QList<int> &dates);
    /// Adds @p more: days of the same date merged half hour by half hour, walked batches beside
    /// the kept ones (a batch of a mark kept already adds nothing).
    void add(const KeptSteps &more);
    /// Gives @p batch of walked steps its mark, drawn from its figures, unless it has one.
    static void markWalked(StepDay &batch);

    /// The steps kept for @p userId. Nothing for a file kept more than kLongestSeconds ago
    /// (left in place: a clock set ahead makes any file look old), and for one that does not parse (set aside whole); a day that fails a check is
    /// dropped alone. A file of the earlier single form ("unsentSteps.json", with the user id
    /// inside) is moved to its member's file first, whoever signs in.
    static KeptSteps read(int userId);
    /// Writes the steps kept for @p userId, kept now, or removes the file when nothing is kept.
    /// False when the file could not be written.
    bool write(int userId) const;
};
