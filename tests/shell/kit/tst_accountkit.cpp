/*
 * Checks the rules for account input, the masking of phone numbers, the countdown for resending a
 * code and the age worked out from a birth date. Two sets of input checks appear: AccountPatterns
 * judges the whole text, while FQValidator also finds a phone number inside a sentence and allows
 * longer domain endings. Most tests are plain tables. Those that depend on time install a manual
 * clock, so the countdown moves on only when the test advances it and nothing waits for real
 * seconds.
 */
#include "support/manualclock.h"
#include "platform/timer.h"
#include "shell/kit/accountpatterns.h"
#include "shell/kit/agecaculator.h"
#include "shell/kit/codecountdown.h"
#include "shell/kit/fqvalidator.h"
#include "support/testmain.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

/// Input checks, the countdown and the age of the account screens.
class TestAccountKit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void phonePattern_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // A valid number has eleven digits; the accepted rows start with 1 followed by 3, 5, 7 or
        // 8.
        QTest::newRow("13x") << "13812345678" << true;
        QTest::newRow("15x") << "15012345678" << true;
        QTest::newRow("17x") << "17012345678" << true;
        QTest::newRow("18x") << "18912345678" << true;
        QTest::newRow("12x refused") << "12812345678" << false;
        QTest::newRow("bar after 1 refused (the old pattern let it through)") << "1|812345678" << false;
        // Inside a regular expression's character class a bar is an ordinary character, so a class
        // written like [3|5] would accept it.
        QTest::newRow("bar second refused") << "1|123456789" << false;
        QTest::newRow("ten digits") << "1381234567" << false;
        QTest::newRow("twelve digits") << "138123456789" << false;
        QTest::newRow("number inside a sentence") << "call 13812345678" << false;
        // In many regular expressions $ also matches just before a final newline, so the pattern
        // needs a stricter end. The password table has the same case.
        QTest::newRow("trailing newline") << "13812345678\n" << false;
        QTest::newRow("empty") << "" << false;
    }
    void phonePattern()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(AccountPatterns::isPhone(text), valid);
    }

    void emailAndPasswordPatterns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("email");
        QTest::addColumn<bool>("password");
        QTest::newRow("address, two-letter label") << "a.b@mail.cn" << true << false;
        // Four letters are the most accepted after the last dot; the next row, with five, is
        // refused.
        QTest::newRow("address, four-letter label") << "a@mail.info" << true << false;
        QTest::newRow("address, five-letter label") << "a@mail.email" << false << false;
        QTest::newRow("no dot after at") << "a@mailcn" << false << false;
        QTest::newRow("six letters and digits") << "abc123" << false << true;
        // Ten letters and eight digits make 18, the upper limit; six is the lower one. The two
        // rows below sit one step outside each limit.
        QTest::newRow("eighteen") << "abcdefghij12345678" << false << true;
        QTest::newRow("five") << "abc12" << false << false;
        QTest::newRow("nineteen") << "abcdefghij123456789" << false << false;
        QTest::newRow("underscore") << "abc_123" << false << false;
        QTest::newRow("trailing newline") << "abc123\n" << false << false;
    }
    void emailAndPasswordPatterns()
    {
        QFETCH(QString, text);
        QFETCH(bool, email);
        QFETCH(bool, password);
        QCOMPARE(AccountPatterns::isEmail(text), email);
        QCOMPARE(AccountPatterns::isPassword(text), password);
    }

    void leftWholeNeverSplitsAPair()
    {
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
        // Seven letters, two units for the emoji and three letters: the emoji takes units 7 and 8,
        // counted from 0.
        const QString text = QStringLiteral("abcdefg") + emoji + QStringLiteral("xyz");
        // A cut after 8 units would leave half the emoji, so the result drops to 7 units. A limit
        // of 9 takes it whole.
        QCOMPARE(AccountPatterns::leftWhole(text, 8), QStringLiteral("abcdefg"));
        QCOMPARE(AccountPatterns::leftWhole(text, 9), QStringLiteral("abcdefg") + emoji);
        QCOMPARE(AccountPatterns::leftWhole(QStringLiteral("abc"), 8), QStringLiteral("abc"));
    }

    void maskedPhone_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("masked");
        // The first three digits stay, the next four become stars and the rest stays: 138, 1234,
        // 5678.
        QTest::newRow("eleven digits") << "13812345678" << "138****5678";
        // The shortest number that is masked; nothing is left to show after the stars.
        QTest::newRow("seven") << "1381234" << "138****";
        QTest::newRow("six: shown as it is") << "138123" << "138123";
        QTest::newRow("empty") << "" << "";
    }
    void maskedPhone()
    {
        QFETCH(QString, phone);
        QFETCH(QString, masked);
        QCOMPARE(AccountPatterns::maskedPhone(phone), masked);
    }

    void countdownRunsSixtySecondsThenOffersResend()
    {
        // Installed before the countdown is made, and therefore also destroyed after it.
        ScopedManualClock clock;
        CodeCountdown countdown;
        QVERIFY(countdown.timer()->isPaused());
        QSignalSpy finished(&countdown, &CodeCountdown::finished);
        countdown.start();
        // start() sets this title itself; no tick has happened yet.
        QCOMPARE(countdown.title(), QStringLiteral("60s"));
        clock->advance(0ms); // due at once: the first tick follows the press
        QCOMPARE(countdown.title(), QStringLiteral("59s"));
        clock->advance(58s);
        // The tick at 0 s gave 59, and 58 more seconds bring it down to 1.
        QCOMPARE(countdown.title(), QStringLiteral("1s"));
        clock->advance(1s);
        QCOMPARE(countdown.title(), QStringLiteral("0s"));
        // Showing 0s is not the end. The countdown keeps running for one more second, and only the
        // tick at 60 s offers the resend and emits finished.
        QVERIFY(countdown.isRunning());
        QCOMPARE(finished.count(), 0);
        clock->advance(1s);
        QCOMPARE(countdown.title(), QStringLiteral("重新发送"));
        QCOMPARE(finished.count(), 1);
        QVERIFY(!countdown.isRunning());
        QVERIFY(countdown.timer()->isPaused());
        // A timer left running would change the title during these two minutes.
        clock->advance(120s);
        QCOMPARE(countdown.title(), QStringLiteral("重新发送"));

        countdown.start(); // a resend counts again from 60
        clock->advance(0ms);
        QCOMPARE(countdown.title(), QStringLiteral("59s"));
    }

    void validators_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("email");
        QTest::addColumn<bool>("phone");
        // Six letters are allowed after the last dot here, where AccountPatterns stops at four.
        QTest::newRow("domain of six letters") << "me@host.abcdef" << true << false;
        QTest::newRow("seven letters") << "me@host.abcdefg" << false << false;
        QTest::newRow("digits at the end") << "me@host.123" << false << false;
        QTest::newRow("no dot after at") << "me@host" << false << false;
        QTest::newRow("dot and two letters") << "me@host.cn" << true << false;
        // The number may be broken up by hyphens and spaces: 010-6512 3456 still counts as eleven
        // digits.
        QTest::newRow("sentence with a number") << "call me on 010-6512 3456 today" << false << true;
        QTest::newRow("bare mobile") << "13812345678" << false << true;
        QTest::newRow("too few digits") << "room 1234" << false << false;
        // Dates hold as many digits as a phone number, but are none.
        QTest::newRow("date with dashes") << "2015-06-15" << false << false;
        QTest::newRow("date with slashes, no leading zeros") << "2015/6/5" << false << false;
        QTest::newRow("date with dots, day first") << "15.06.2015" << false << false;
        QTest::newRow("date, month first") << "06/15/2015" << false << false;
        QTest::newRow("sentence with a date") << "born 1990-01-01 in Beijing" << false << false;
        // A date must not rule out the whole text; the number after it still counts.
        QTest::newRow("date then a number") << "2015-06-15 13812345678" << false << true;
        // Grouped much like a date, but 56 cannot be a month, so the ten digits remain a phone
        // number.
        QTest::newRow("no month 56: a number in groups") << "1234-56-7890" << false << true;
        QTest::newRow("landline in groups") << "010-6512-3456" << false << true;
        QTest::newRow("empty") << "" << false << false;
    }
    void validators()
    {
        QFETCH(QString, text);
        QFETCH(bool, email);
        QFETCH(bool, phone);
        QCOMPARE(FQValidator::isValidEmailAddress(text), email);
        QCOMPARE(FQValidator::isValidMobileNumber(text), phone);
    }

    void age_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("age");
        QTest::newRow("day before the birthday") << QDate(2015, 6, 14) << 14;
        QTest::newRow("birthday") << QDate(2015, 6, 15) << 15;
        // The day, 1, is smaller than the birthday's 15, so comparing days without months would
        // wrongly give 14.
        QTest::newRow("later month") << QDate(2015, 12, 1) << 15;
    }
    void age()
    {
        QFETCH(QDate, today);
        QFETCH(int, age);
        // The birth date is fixed and today is passed in, so these rows do not depend on the
        // clock.
        QCOMPARE(AgeCaculator::ageFromBirthDate(QDate(2000, 6, 15), today), age);
    }

    void ageUsesTheDeviceClock()
    {
        // Half past midnight local time on the birthday. In a zone ahead of UTC, such as UTC+8,
        // the UTC date is still 14 June and would give 14, so the local date has to be used.
        ScopedManualClock clock(QDateTime(QDate(2015, 6, 15), QTime(0, 30)));
        QCOMPARE(AgeCaculator::ageFromBirthDate(QDate(2000, 6, 15)), 15);
    }
};

KORVANE_TEST_GUILESS_MAIN(TestAccountKit)
#include "tst_accountkit.moc"
