/*
 * Turns short JSON texts into competition records and checks what each key, in good and bad forms,
 * leaves in them. json() parses a text into a ReplyValue, and a record's constructor or reader
 * takes its fields from that. The _data slots hold tables of texts and expected figures; Qt Test
 * runs such a slot first and then its partner once for each row. A table column cannot hold "no
 * figure", so -1 stands for it there and the test turns it into std::nullopt before comparing.
 */
#include "competitions/models/matchinfo.h"
#include "competitions/models/rankinfo.h"
#include "competitions/unshown/mapinfo.h"
#include "support/manualclock.h"
#include "shell/client/nullreplace.h"
#include "support/testmain.h"

#include <QJsonValue>
#include <QTest>

namespace {

// The now a card's times are read at in the time tests.
constexpr qint64 kReadAt = 1'800'000'000;

// A text that does not parse gives an empty ReplyValue and no error, so a slip in a table's JSON
// shows up as missing fields.
ReplyValue json(const char *text)
{
    return ReplyValue::parse(QByteArrayView(text)).value_or(ReplyValue());
}

} // namespace

/// The competition, ranking-entry and own-row records as the service's replies fill them.
class TestCompetitionModels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A row writes just the keys it is about; the other columns then tell what an absent key
    // gives: id 0, null texts and no rank.
    void matchInfoReadsEachKey_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("goal");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<qint64>("rank"); // -1: none
        QTest::newRow("id as text") << QByteArray(R"({"mid": "57"})") << 57 << QString() << QString() << qint64(-1);
        // Text and number must come to the same id, 57, as a reply may hold either.
        QTest::newRow("id as number") << QByteArray(R"({"mid": 57})") << 57 << QString() << QString() << qint64(-1);
        QTest::newRow("goal as number") << QByteArray(R"({"pace_all": 8000})") << 0 << u"8000"_qs << QString() << qint64(-1);
        QTest::newRow("goal as text") << QByteArray(R"({"pace_all": "8000"})") << 0 << u"8000"_qs << QString() << qint64(-1);
        // The goal is kept as text, so a fraction stays: 1.5 becomes "1.5" and is not cut to "1".
        QTest::newRow("goal as fraction") << QByteArray(R"({"pace_all": 1.5})") << 0 << u"1.5"_qs << QString() << qint64(-1);
        // A goal that cannot be one becomes a null text, not "0" and not the reply's own "-5".
        QTest::newRow("goal out of range is none") << QByteArray(R"({"pace_all": -5})") << 0 << QString() << QString()
                                                   << qint64(-1);
        // A figure must be the whole text; the leading 12 of "12abc" is not picked out.
        QTest::newRow("goal as a word is none") << QByteArray(R"({"pace_all": "12abc"})") << 0 << QString() << QString()
                                                << qint64(-1);
        // An empty title stays empty and does not turn null, which keeps it apart from a title
        // that was not sent.
        QTest::newRow("empty subtitle") << QByteArray(R"({"title": ""})") << 0 << QString() << u""_qs << qint64(-1);
        QTest::newRow("nulls are absent") << QByteArray(R"({"mid": null, "title": null, "pace_all": null})") << 0
                                          << QString() << QString() << qint64(-1);
        // Blanks around a figure are passed over, while the letters in "12abc" further down void
        // it.
        QTest::newRow("rank as text") << QByteArray(R"({"rank": " 12 "})") << 0 << QString() << QString() << qint64(12);
        // A place out of range is none: never clamped to a figure the member does not hold.
        QTest::newRow("rank beyond 32 bits is none")
            << QByteArray(R"({"rank": 99999999999})") << 0 << QString() << QString() << qint64(-1);
        QTest::newRow("negative rank is none") << QByteArray(R"({"rank": -3})") << 0 << QString() << QString() << qint64(-1);
        QTest::newRow("rank with junk is none") << QByteArray(R"({"rank": "12abc"})") << 0 << QString() << QString()
                                               << qint64(-1);
        // A value of the wrong kind counts as absent: the list gives id 0, the object no rank, and
        // the object under "title" a null text.
        QTest::newRow("wrong types give zero") << QByteArray(R"({"mid": [1], "rank": {"a": 1}, "title": {}})") << 0
                                               << QString() << QString() << qint64(-1);
        // An element that is no object still makes a record, a blank one, so a bad entry does not
        // stop the reading.
        QTest::newRow("not an object") << QByteArray(R"([1, 2])") << 0 << QString() << QString() << qint64(-1);
    }

    void matchInfoReadsEachKey()
    {
        QFETCH(QByteArray, element);
        QFETCH(int, id);
        QFETCH(QString, goal);
        QFETCH(QString, subtitle);
        QFETCH(qint64, rank);
        const MatchInfo match(json(element.constData()));
        QCOMPARE(match.matchID(), id);
        QCOMPARE(match.dayGoalStep(), goal);
        // QCOMPARE holds a null and an empty QString equal, so the difference has to be asked for
        // on its own.
        QCOMPARE(match.dayGoalStep().isNull(), goal.isNull());
        QCOMPARE(match.matchSecondName(), subtitle);
        QCOMPARE(match.matchSecondName().isNull(), subtitle.isNull());
        QCOMPARE(match.matchRank(), rank < 0 ? std::nullopt : std::optional<qint64>(rank));
    }

    // The keys and the getters often differ in name: "persons" fills matchCount(), "has_map"
    // newMap(), "info" desc() and "pace_day" dayHightestStep(). A key and its getter have to be
    // looked up together here before either is changed.
    void matchInfoReadsAWholeEntry()
    {
        const MatchInfo m(json(R"({"mid": 3, "name": "春季赛", "icon": "a.png", "title": "第二季", "persons": 120,
            "match_type": 2, "rank": 7, "end_time": 2000, "start_time": "1000", "has_map": 1, "way": 1, "type": 3,
            "organize": 1, "info": "说明", "show_at": 900, "pace_day": 20000, "scope": 2, "status": 3})"));
        QCOMPARE(m.matchName(), u"春季赛"_qs);
        QCOMPARE(m.matchIcon(), u"a.png"_qs);
        QCOMPARE(m.matchCount(), std::optional<qint64>(120));
        QCOMPARE(m.matchType(), 2);
        QCOMPARE(m.endTime(), 2000);
        // The start is sent as the text "1000" and the end as the number 2000; both come out as
        // plain numbers.
        QCOMPARE(m.startTime(), 1000);
        QCOMPARE(m.newMap(), 1);
        QCOMPARE(m.way(), 1);
        QCOMPARE(m.type(), 3);
        QCOMPARE(m.organize(), 1);
        QCOMPARE(m.desc(), u"说明"_qs);
        QCOMPARE(m.showAt(), 900);
        QCOMPARE(m.dayHightestStep(), u"20000"_qs);
        QCOMPARE(m.scope(), 2);
        QCOMPARE(m.status(), 3);
    }

    // A card's times are seconds no later than five years ahead of now; past that the reply's
    // time is none, as an absent one (a year-2038 end read as "4050天0小时" left).
    void matchTimesWithinReach_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<qint64>("offset"); // seconds after now, when kept
        // The limit is taken from the class, so the rows on either side of it move along when it
        // changes.
        const qint64 reach = MatchInfo::kTimeReachSeconds;
        // Writes an absolute time from an offset: 86400 becomes 1800086400.
        const auto at = [](qint64 offset) { return QByteArray::number(kReadAt + offset); };
        QTest::newRow("a day ahead") << at(86400) << true << qint64(86400);
        QTest::newRow("at the reach") << at(reach) << true << reach;
        // Past times are kept. This one is 1800000000 - 31622400 = 1768377600.
        QTest::newRow("a year ago") << at(-366 * 86400) << true << qint64(-366 * 86400);
        QTest::newRow("text of a day ahead") << QByteArray("\"" + at(86400) + "\"") << true << qint64(86400);
        QTest::newRow("a second past the reach") << at(reach + 1) << false << qint64(0);
        // This lies 347483647 seconds after kReadAt, about 4021 days or eleven years, and so
        // beyond the reach although it fits an int.
        QTest::newRow("int's largest") << QByteArray("2147483647") << false << qint64(0);
        QTest::newRow("negative") << QByteArray("-5") << false << qint64(0);
        QTest::newRow("10^15") << QByteArray("1000000000000000") << false << qint64(0);
        QTest::newRow("text") << QByteArray(R"("abc")") << false << qint64(0);
    }
    void matchTimesWithinReach()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, kept);
        QFETCH(qint64, offset);
        // These getters have no "none" of their own: a dropped time reads as 0.
        const qint64 expected = kept ? kReadAt + offset : 0;
        // The same value goes under three keys, so one row covers the end, the start and the show
        // time.
        const QByteArray element = R"({"end_time": )" + value + R"(, "start_time": )" + value + R"(, "show_at": )" + value + "}";
        // The extra half second tests the edge: a time at the reach is then reach - 0.5 seconds
        // ahead and stays, and one second later is reach + 0.5 ahead and goes.
        const MatchInfo m(json(element.constData()), nullptr, double(kReadAt) + 0.5);
        QCOMPARE(qint64(m.endTime()), expected);
        QCOMPARE(qint64(m.startTime()), expected);
        QCOMPARE(qint64(m.showAt()), expected);
    }

    // Being open and being listed are separate questions. The first depends on the start time and
    // the status, the second on the show time, so a card may be listed before it opens.
    void openAndListedAtAFractionalNow_data()
    {
        QTest::addColumn<int>("startOffset");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("showOffset");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("listed");
        // now is 1000.4 s: whole seconds of the record against now with its fraction.
        QTest::newRow("starts a second ahead") << 1 << 3 << 0 << false << true;
        QTest::newRow("started a second ago") << -1 << 3 << 0 << true << true;
        // 1000 is not later than 1000.4, so the competition is open within its very first second.
        QTest::newRow("starts this second") << 0 << 3 << 0 << true << true;
        // Status 2 keeps a competition that has started closed, yet it stays listed.
        QTest::newRow("started, status not 3") << -1 << 2 << 0 << false << true;
        // 1001 is still 0.6 seconds ahead of 1000.4 and already counts as shown.
        QTest::newRow("shown from now + 1 s") << -1 << 3 << 1 << true << true;
        // 1002 is 1.6 seconds ahead and does not, so the allowance ends somewhere between these
        // two rows.
        QTest::newRow("shown from now + 2 s") << -1 << 3 << 2 << true << false;
    }

    void openAndListedAtAFractionalNow()
    {
        QFETCH(int, startOffset);
        QFETCH(int, status);
        QFETCH(int, showOffset);
        QFETCH(bool, open);
        QFETCH(bool, listed);
        const int second = 1000;
        const double now = second + 0.4;
        // Filled through its setters and not from a reply, so the limits that reading puts on
        // times play no part.
        MatchInfo match;
        match.setStartTime(second + startOffset);
        match.setStatus(status);
        match.setShowAt(second + showOffset);
        QCOMPARE(match.isOpen(now), open);
        QCOMPARE(match.isShown(now), listed);
    }

    void matchArrayNeedsAList()
    {
        // The 5 in the middle is not dropped but becomes a record of its own, so entries keep the
        // places they had in the reply.
        QCOMPARE(MatchInfo::matchArrayWithDic(json(R"({"info": [{"mid": 1}, 5, {"mid": 2}]})"))->size(), 3u);
        // That record is blank, with id 0; code that walks the list has to expect such an entry.
        QCOMPARE(MatchInfo::matchArrayWithDic(json(R"({"info": [{"mid": 1}, 5]})"))->at(1)->matchID(), 0);
        // Without a list under "info" the result is false, not an empty list, so it must be tested
        // before it is used.
        QVERIFY(!MatchInfo::matchArrayWithDic(json(R"({"info": {"mid": 1}})")));
        QVERIFY(!MatchInfo::matchArrayWithDic(json(R"([{"mid": 1}])")));
    }

    // The old and the new reader rank the id keys differently and number the kinds differently, so
    // a row names its reader and expects both the id and the kind.
    void rankInfoTakesTheIdByKeyOrder_data()
    {
        QTest::addColumn<bool>("newDict");
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("kind");
        // Both ids are there and the group's wins: id 9, kind 2.
        QTest::newRow("old: user then group") << false << QByteArray(R"({"user_id": 5, "g_id": 9})") << 9 << 2;
        // Where a key stands in the reply has no effect; the order meant is the one in which the
        // reader ranks the keys.
        QTest::newRow("old: group written before user") << false << QByteArray(R"({"g_id": 9, "user_id": 5})") << 9 << 2;
        QTest::newRow("old: organisation wins") << false << QByteArray(R"({"c_id": 2, "g_id": 9, "user_id": 5})") << 2
                                                << 3;
        // A key that is there sets the kind even when its value is null: kind 1 with id 0. In the
        // next row no id key is there, and the kind stays 0.
        QTest::newRow("old: null user id") << false << QByteArray(R"({"user_id": null})") << 0 << 1;
        QTest::newRow("old: nothing") << false << QByteArray(R"({"name": "a"})") << 0 << 0;
        // The old reader gives a group kind 2, this one kind 3, so a kind means little without
        // knowing its reader.
        QTest::newRow("new: group alone is kind 3") << true << QByteArray(R"({"g_id": 9})") << 9 << 3;
        // Both keys are known to the new reader; the organisation's 2 goes before the 4.
        QTest::newRow("new: organisation over organize id") << true
                                                            << QByteArray(R"({"c_id": 2, "organize_id": 4})") << 2 << 3;
        QTest::newRow("new: group written before user") << true << QByteArray(R"({"g_id": 9, "user_id": 5})") << 9 << 3;
        // The organize id outranks the user's 5, and its text "4" is read as a number.
        QTest::newRow("new: organize id") << true << QByteArray(R"({"user_id": 5, "organize_id": "4"})") << 4 << 2;
        QTest::newRow("new: not an object") << true << QByteArray(R"("x")") << 0 << 0;
    }

    void rankInfoTakesTheIdByKeyOrder()
    {
        QFETCH(bool, newDict);
        QFETCH(QByteArray, element);
        QFETCH(int, id);
        QFETCH(int, kind);
        const ReplyValue dic = json(element.constData());
        const RankInfo entry = newDict ? RankInfo::initWithNewDict(dic) : RankInfo::initWithDict(dic);
        QCOMPARE(entry.identifier(), id);
        QCOMPARE(entry.competionType(), kind);
    }

    // In a new-style reply "value" may hold steps or a rate, and these rows settle which of the
    // two it fills. Old-style replies have a key for each.
    void rankInfoStepsAndRate_data()
    {
        QTest::addColumn<bool>("newDict");
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<qint64>("pace"); // -1: none
        QTest::addColumn<double>("rate"); // -1: none
        // One value feeds both fields here: the steps are cut to the whole number 85 and the rate
        // keeps 85.5.
        QTest::newRow("value text") << true << QByteArray(R"({"value": "85.5"})") << qint64(85) << 85.5;
        // With a "rate" beside it, "value" gives the steps alone: 12000 steps and a rate of 85.5.
        QTest::newRow("rate replaces value") << true << QByteArray(R"({"value": 12000, "rate": "85.5"})")
                                             << qint64(12000) << 85.5;
        // The same two keys the other way round must end the same, so the rate may not be
        // overwritten by a value read later.
        QTest::newRow("rate written before value") << true << QByteArray(R"({"rate": "85.5", "value": 12000})")
                                                   << qint64(12000) << 85.5;
        QTest::newRow("null rate after value") << true << QByteArray(R"({"value": 12000, "rate": null})")
                                               << qint64(12000) << -1.0;
        // 12000 is above 100 and so no rate; it is taken as steps and nothing else.
        QTest::newRow("steps in value are no rate") << true << QByteArray(R"({"value": 12000})") << qint64(12000)
                                                    << -1.0;
        QTest::newRow("old: pace text") << false << QByteArray(R"({"pace": "12345", "rate": 7.45})") << qint64(12345)
                                        << 7.45;
        QTest::newRow("old: rate not a number") << false << QByteArray(R"({"rate": "abc"})") << qint64(-1) << -1.0;
        // Figures out of their range are none: a row shows "--", never the reply's text.
        QTest::newRow("negative steps") << false << QByteArray(R"({"pace": -5, "rate": "-50.0"})") << qint64(-1)
                                        << -1.0;
        // A figure this large is dropped from both fields: too many steps, and no rate either.
        QTest::newRow("10^15 steps") << true << QByteArray(R"({"value": 1000000000000000})") << qint64(-1) << -1.0;
        // Each figure is judged by itself: the rate of 1e300 goes, the 9000 steps beside it stay.
        QTest::newRow("rate above 100") << true << QByteArray(R"({"value": 9000, "rate": "1e300"})") << qint64(9000)
                                        << -1.0;
        // No number is read from the front of a text, and "inf" does not pass as a rate, though
        // QString's own conversion to double accepts it.
        QTest::newRow("leading digits") << false << QByteArray(R"({"pace": "12abc", "rate": "inf"})") << qint64(-1)
                                        << -1.0;
    }

    void rankInfoStepsAndRate()
    {
        QFETCH(bool, newDict);
        QFETCH(QByteArray, element);
        QFETCH(qint64, pace);
        QFETCH(double, rate);
        const ReplyValue dic = json(element.constData());
        const RankInfo entry = newDict ? RankInfo::initWithNewDict(dic) : RankInfo::initWithDict(dic);
        QCOMPARE(entry.pace(), pace < 0 ? std::nullopt : std::optional<qint64>(pace));
        QCOMPARE(entry.rate(), rate < 0 ? std::nullopt : std::optional<double>(rate));
    }

    void rankInfoTexts()
    {
        // A null name stays a null text in this record, while the number 12 is turned into the
        // text "12".
        const RankInfo entry = RankInfo::initWithNewDict(json(R"({"name": "甲", "group_name": null, "icon": 12})"));
        QCOMPARE(entry.name(), u"甲"_qs);
        QVERIFY(entry.groupName().isNull());
        QCOMPARE(entry.icon(), u"12"_qs);
        // Keys that sound like the entry's other fields fill none of them.
        const RankInfo other = RankInfo::initWithDict(
            json(R"({"rank": 4, "type": 2, "user_num": 9, "company_name": "某公司", "slogan": "走", "max_page": "3"})"));
        // The reply holds 4, 2 and 9 under these names, so the zeros show that the reader passed
        // them over.
        QCOMPARE(other.rank(), 0);
        QCOMPARE(other.type(), 0);
        QCOMPARE(other.userNum(), 0);
        QVERIFY(other.companyName().isNull() && other.slogan().isNull() && other.maxPage().isNull());
    }

    void mapInfoSkipsMalformedMarkers()
    {
        // Of the seven markers two are kept. The others fail in different ways: a single figure, a
        // text, a text as latitude, three figures and a null.
        const MapInfo map(json(R"({"name": "路线", "scale": "12", "c_lat": 31.2, "c_lon": 121.5,
            "markers": [[121.1, 31.1], [121.2], "x", [121.3, "31.3"], [121.4, 31.4, 0], null, [121.5, 31.5]],
            "landmarks": [{"name": "起点", "lat": 31.1, "lon": 121.1, "pass": "2.5"}, 7],
            "distances": [1, 2.5]})"));
        QCOMPARE(map.name, u"路线"_qs);
        QCOMPARE(map.scale, 12);
        // MapPoint takes the latitude first, the other way round from a marker in the reply.
        QCOMPARE(map.center, MapPoint(31.2, 121.5));
        QCOMPARE(map.markersCount(), 2);
        QCOMPARE(map.markers.front(), MapPoint(31.1, 121.1)); // longitude first in the reply
        QCOMPARE(map.markers.back(), MapPoint(31.5, 121.5));
        // Landmarks are not filtered as markers are: the 7 becomes a blank landmark, hence two of
        // them and a null name on the last.
        QCOMPARE(map.landmarks.size(), 2);
        QCOMPARE(map.landmarks.first().pass, 2.5);
        QCOMPARE(map.landmarks.first().coor, MapPoint(31.1, 121.1));
        // Figures that name no place make an invalid point.
        QVERIFY(!LandMarker(json(R"({"lat": 90.5, "lon": 121.1})")).coor.isValid());
        // The latitude of 31.2 is fine, but a longitude beyond -180 makes the whole point invalid.
        QVERIFY(!MapInfo(json(R"({"c_lat": 31.2, "c_lon": -180.5})")).center.isValid());
        QVERIFY(map.landmarks.last().name.isNull());
        QCOMPARE(map.distances.size(), 2);
        // An object where the list should be is not searched for points, even though it holds a
        // pair of figures.
        QCOMPARE(MapInfo(json(R"({"markers": {"a": [1, 2]}})")).markersCount(), 0);
        QCOMPARE(MapInfo(json("[1, 2]")).markersCount(), 0);
    }

    void meInfoModelOverwritesOnlyTheReplyFields_data()
    {
        QTest::addColumn<QByteArray>("me");
        QTest::addColumn<qint64>("rank"); // -1: none
        QTest::addColumn<qint64>("pace"); // -1: none
        QTest::addColumn<double>("rate"); // -1: none
        QTest::newRow("value only") << QByteArray(R"({"rank": 3, "value": 12000})") << qint64(3) << qint64(12000)
                                    << -1.0;
        // As in a ranking row, "85.5" under "value" gives both 85 steps and a rate of 85.5.
        QTest::newRow("rate in value") << QByteArray(R"({"rank": "3", "value": "85.5"})") << qint64(3) << qint64(85)
                                       << 85.5;
        // "pace" goes before "value": 9000 steps and not 12000.
        QTest::newRow("pace beside value") << QByteArray(R"({"value": 12000, "pace": 9000})") << qint64(-1)
                                           << qint64(9000) << -1.0;
        // A rank of "--" is none, and a rate alone says nothing about steps.
        QTest::newRow("no rank") << QByteArray(R"({"rank": "--", "rate": "85.5"})") << qint64(-1) << qint64(-1)
                                 << 85.5;
        QTest::newRow("empty") << QByteArray("{}") << qint64(-1) << qint64(-1) << -1.0;
        QTest::newRow("nulls") << QByteArray(R"({"rank": null, "value": null})") << qint64(-1) << qint64(-1) << -1.0;
        QTest::newRow("out of range") << QByteArray(R"({"rank": -3, "pace": 1e300, "rate": "inf"})") << qint64(-1)
                                      << qint64(-1) << -1.0;
    }

    void meInfoModelOverwritesOnlyTheReplyFields()
    {
        QFETCH(QByteArray, me);
        QFETCH(qint64, rank);
        QFETCH(qint64, pace);
        QFETCH(double, rate);
        MeInfoModel model;
        // The model is filled beforehand with fields of two sorts: the rule text and the start
        // time belong to the screen and must outlive the reply, the name belongs to the reply and
        // must not.
        model.setRuleDes(u"规则"_qs);
        model.setStartTime(100);
        model.setName(u"old"_qs);
        model.initWithDic(json(me.constData()));
        QCOMPARE(model.rank(), rank < 0 ? std::nullopt : std::optional<qint64>(rank));
        QCOMPARE(model.pace(), pace < 0 ? std::nullopt : std::optional<qint64>(pace));
        QCOMPARE(model.rate(), rate < 0 ? std::nullopt : std::optional<double>(rate));
        // Missing keys are the empty text, never null; the screen's fields stay.
        QVERIFY(!model.name().isNull() && model.name().isEmpty());
        QVERIFY(!model.photoUrl().isNull());
        QCOMPARE(model.ruleDes(), u"规则"_qs);
        // This model keeps its times as doubles, unlike MatchInfo with its whole seconds.
        QCOMPARE(model.startTime(), 100.0);
    }

    // The model starts with rank 1, pace 2, name "n" and rank type 2. A row sets one key, so the
    // remaining columns show that the others were left alone.
    void meInfoModelKeyValueSetting_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("rank"); // -1: none
        QTest::addColumn<qint64>("pace"); // -1: none
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rankType");
        QTest::newRow("rank as a number") << u"rank"_qs << QJsonValue(7) << qint64(7) << qint64(2) << u"n"_qs << 2;
        QTest::newRow("pace as a text") << u"pace"_qs << QJsonValue(u"8000"_qs) << qint64(1) << qint64(8000) << u"n"_qs
                                        << 2;
        // A text that is no place clears the rank of 1 already held; the old figure is not kept.
        QTest::newRow("a rank that is no place") << u"rank"_qs << QJsonValue(u"abc"_qs) << qint64(-1) << qint64(2)
                                                 << u"n"_qs << 2;
        // A null given for a text is stored as the empty text, the same rule initWithDic() keeps
        // for missing keys.
        QTest::newRow("a null becomes the empty text") << u"name"_qs << QJsonValue(QJsonValue::Null) << qint64(1)
                                                       << qint64(2) << u""_qs << 2;
        QTest::newRow("a number field") << u"rankType"_qs << QJsonValue(3) << qint64(1) << qint64(2) << u"n"_qs << 3;
        QTest::newRow("an unknown key is ignored") << u"slogan"_qs << QJsonValue(u"x"_qs) << qint64(1) << qint64(2)
                                                   << u"n"_qs << 2;
    }

    void meInfoModelKeyValueSetting()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(qint64, rank);
        QFETCH(qint64, pace);
        MeInfoModel model;
        model.setRank(1);
        model.setPace(2);
        model.setName(u"n"_qs);
        model.setRankType(2);
        model.setValue(key, value);
        QCOMPARE(model.rank(), rank < 0 ? std::nullopt : std::optional<qint64>(rank));
        QCOMPARE(model.pace(), pace < 0 ? std::nullopt : std::optional<qint64>(pace));
        // QTEST fetches the expected value from the named column itself, so no QFETCH is needed
        // for it.
        QTEST(model.name(), "name");
        QVERIFY(!model.name().isNull());
        QTEST(model.rankType(), "rankType");
    }
};

KORVANE_TEST_GUILESS_MAIN(TestCompetitionModels)
#include "tst_competitionmodels.moc"
