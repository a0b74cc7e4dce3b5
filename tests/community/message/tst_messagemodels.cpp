/*
 * Feeds small JSON entries to the message record classes and compares the fields they end up with.
 * Each text goes through json() into a ReplyValue, then either into one fresh record by
 * setValuesForKeysWithDictionary() or, as a whole reply, into messageRecords(), and the public
 * fields are read back. Where a slot has a twin ending in _data, the twin fills the rows and the
 * slot fetches them by column name, so the names in both must agree. No record outlives its row.
 */
#include "community/message/messagemodels.h"
#include "shell/client/replyvalue.h"
#include "support/testmain.h"

#include <QTest>

namespace {

// The entries are written with single quotes, which stand for double ones.
ReplyValue json(QByteArray text)
{
    // Every single quote is replaced, so a text inside an entry cannot hold an apostrophe of its
    // own. The result is dereferenced at once, so the entry must be JSON that parses.
    return *ReplyValue::parse(text.replace('\'', '"'));
}

} // namespace

/// The message records: one pass over each entry by the class's key table, numbers kept
/// as their decimal text, nulls and missing keys leaving no value.
class TestMessageModels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void systemRecord_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QStringList>("fields"); // message, id, time, link, href, icon, role
        // The numbers msgInt() must read from the link and role texts. They have columns of their
        // own because a null leaves an empty text in the record but still reads as 0.
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("role");
        QTest::newRow("numbers as text")
            << QByteArray("{'content':'hi','id':31,'time':1765674300,'link':1,'href':'http://h/p','icon':'a.png','role':1}")
            << QStringList{"hi", "31", "1765674300", "1", "http://h/p", "a.png", "1"} << 1 << 1;
        QTest::newRow("texts as given")
            << QByteArray("{'content':'x','id':'7','time':'100','link':'0','href':'','icon':'','role':'0'}")
            << QStringList{"x", "7", "100", "0", "", "", "0"} << 0 << 0;
        QTest::newRow("null link and role read 0")
            << QByteArray("{'content':'x','link':null,'role':null,'href':null}")
            << QStringList{"x", "", "", "", "", "", ""} << 0 << 0;
        // The link is 1 here to show that the skipped keys, one of them a nested object, do not
        // keep a known key from being read.
        QTest::newRow("unknown keys and unRead are ignored")
            << QByteArray("{'content':'x','unRead':true,'extra':{'a':1},'user_id':3,'link':'1'}")
            << QStringList{"x", "", "", "1", "", "", ""} << 1 << 0;
        // Both pairs conflict: message takes 'table' from content over 'own', and messageID takes
        // 4 from id over '9'.
        QTest::newRow("a table key wins over a field's own name, in either order")
            << QByteArray("{'message':'own','content':'table','messageID':'9','id':4,'icon':'i'}")
            << QStringList{"table", "4", "", "", "", "i", ""} << 0 << 0;
        QTest::newRow("a field's own name fills it when the table key is absent")
            << QByteArray("{'message':'own'}")
            << QStringList{"own", "", "", "", "", "", ""} << 0 << 0;
    }
    void systemRecord()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QStringList, fields);
        QFETCH(int, link);
        QFETCH(int, role);
        MsgSystemModel m;
        m.setValuesForKeysWithDictionary(json(entry));
        // QString's comparison treats a null and an empty string as equal, so the "" entries stand
        // for a field never set as well as for one set to an empty text.
        QCOMPARE((QStringList{m.message, m.messageID, m.time, m.link, m.href, m.icon, m.role}), fields);
        QCOMPARE(msgInt(m.link), link);
        QCOMPARE(msgInt(m.role), role);
        // Holds for the row whose entry says 'unRead':true as well: the reply cannot set this
        // flag.
        QVERIFY(!m.unRead);
    }

    void commentAndLikeRecords()
    {
        // One entry carries the keys of both records, so each must pick out its own: content ends
        // up in the comment record's comment, p_type in the like record's eventType.
        const QByteArray entry = "{'icon':'u.png','name':'李','group_name':'研发','content':'好','time':100,"
                                 "'f_info':'帖子','f_img':'p.png','id':5,'f_type':2,'f_id':501,'reply_uid':1001,'p_type':1}";
        MsgCommentModel c;
        c.setValuesForKeysWithDictionary(json(entry));
        QCOMPARE((QStringList{c.headerUrl, c.name, c.department, c.comment, c.time, c.title, c.photoUrl, c.commentID,
                              c.titleType, c.titleID, c.replyUID}),
                 (QStringList{"u.png", "李", "研发", "好", "100", "帖子", "p.png", "5", "2", "501", "1001"}));
        MsgGoodAtModel g;
        g.setValuesForKeysWithDictionary(json(entry));
        QCOMPARE((QStringList{g.headerUrl, g.name, g.department, g.time, g.title, g.photoUrl, g.commentID, g.titleType,
                              g.titleID, g.replyUID, g.eventType}),
                 (QStringList{"u.png", "李", "研发", "100", "帖子", "p.png", "5", "2", "501", "1001", "1"}));
    }

    void commentWithoutContentHasNoComment_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("absent") << QByteArray("{'name':'a'}");
        QTest::newRow("null") << QByteArray("{'name':'a','content':null}");
    }
    void commentWithoutContentHasNoComment()
    {
        QFETCH(QByteArray, entry);
        MsgCommentModel c;
        c.setValuesForKeysWithDictionary(json(entry));
        // isNull() is asked because comparing with "" would also pass for an empty text. The name
        // is checked next, so that a record left wholly unfilled does not pass.
        QVERIFY(c.comment.isNull());
        QCOMPARE(c.name, QStringLiteral("a"));
    }

    void replyLists_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("two entries") << QByteArray("{'info':{'next':'3','list':[{'id':1},{'id':2}]}}")
                                     << QStringList{"1", "2"};
        // Of the five elements just {'id':2} is an object, so one record comes back and no blank
        // ones stand in for the others.
        QTest::newRow("an entry not an object is skipped")
            << QByteArray("{'info':{'list':[1,'x',null,{'id':2},[3]]}}") << QStringList{"2"};
        // The object under list looks like a valid entry, yet it must not be taken for a list of
        // one.
        QTest::newRow("list of the wrong shape") << QByteArray("{'info':{'list':{'id':1}}}") << QStringList{};
        QTest::newRow("info of the wrong shape") << QByteArray("{'info':[{'id':1}]}") << QStringList{};
        QTest::newRow("no list") << QByteArray("{'info':{'next':'-1'}}") << QStringList{};
        QTest::newRow("null list") << QByteArray("{'info':{'list':null}}") << QStringList{};
    }
    void replyLists()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, ids);
        QStringList got;
        for (const MsgSystemRef &r : messageRecords<MsgSystemModel>(json(reply)))
            got << r->messageID;
        QCOMPARE(got, ids);
    }

    void integerReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("none") << QString() << 0;
        QTest::newRow("empty") << QStringLiteral("") << 0;
        // Leading space is passed over and reading stops at the first character that is no digit,
        // so " 12abc" gives 12.
        QTest::newRow("leading integer") << QStringLiteral(" 12abc") << 12;
        QTest::newRow("negative") << QStringLiteral("-1") << -1;
        QTest::newRow("garbage") << QStringLiteral("abc") << 0;
    }
    void integerReading()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(msgInt(text), value);
    }
};

KORVANE_TEST_GUILESS_MAIN(TestMessageModels)
#include "tst_messagemodels.moc"
