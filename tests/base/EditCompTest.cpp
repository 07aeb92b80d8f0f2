// Typed edit field driven with real key sequences on the offscreen platform.

#include "base/KVEditComp.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QElapsedTimer>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A window with the field under test and a second field to move the focus to.
class EditFixture : public ::testing::Test {
protected:
    // The default locale decides the decimal separator of the field, so it is fixed here and a
    // test that needs another one sets it before make(). The sink collects the messages so that a
    // test can count and compare them.
    void SetUp() override {
        savedLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetKVEditMessageSink([this](const QString &m) { messages.push_back(m); });
    }
    // The sink captured this, so it has to be removed before the fixture is destroyed. The locale
    // is global as well and must not leak into other tests.
    void TearDown() override {
        window_.reset();
        SetKVEditMessageSink({});
        QLocale::setDefault(savedLocale_);
    }
    // Creates the window (after the locale of the test is set).
    TKVEdit *make(TEditTypes type) {
        // Replaces the window of an earlier call, and with it both of its fields, so pointers and
        // settings from before are gone. The messages are not cleared; a test that calls this in a
        // loop has to do that itself if it counts per case.
        window_ = std::make_unique<QWidget>();
        auto *lay = new QVBoxLayout(window_.get());
        edit = new TKVEdit;
        other = new TKVEdit;
        lay->addWidget(edit);
        lay->addWidget(other);
        edit->SetEditType(type);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        // Entering and leaving trigger work in the field, such as completing the text. Starting on
        // the other field makes sure that this happens only when a test calls enter() and leave().
        other->setFocus(Qt::OtherFocusReason); // the field under test starts unfocused
        QApplication::processEvents();
        return edit;
    }
    void enter() {
        edit->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(edit->hasFocus());
    }
    void leave() {
        other->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    // Sends a separate press and release for each character, so the key filter sees them one by
    // one as with real typing. setText() would bypass it.
    void type(const QString &keys) { QTest::keyClicks(edit, keys); }

    std::unique_ptr<QWidget> window_;
    // Both fields belong to the window through its layout, so they are plain pointers that are
    // never deleted here and are valid until the next make() or TearDown().
    TKVEdit *edit = nullptr;
    TKVEdit *other = nullptr;
    std::vector<QString> messages;
    QLocale savedLocale_;
};

// Keys to press, with the text and both values expected before the field is left, the text
// expected after leaving it, and the number of messages raised while typing.
struct TypedCase {
    const char *keys;
    const char *textWhileTyping;
    qint32 valueInteger;
    double valueFloat;
    const char *textAfterExit;
    int messages;
};

TEST_F(EditFixture, IntegerFieldFiltersKeysAndParsesWhileTyping) {
    const TypedCase cases[] = {
        {"12-", "12-", -12, -12.0, "-12", 0},         // trailing minus counts at once, moves front at exit
        {"1-2", "1-2", -12, -12.0, "-12", 0},         // minus in the middle
        {"--5", "-5", -5, -5.0, "-5", 0},             // a second minus is refused
        {"+5", "5", 5, 5.0, "5", 0},                  // a plus sign is refused
        {"1a2 3.4", "1234", 1234, 1234.0, "1234", 0}, // letters, blanks and separators are refused
        {"2147483647", "2147483647", 2147483647, 2147483647.0, "2147483647", 0},
        {"2147483648", "2147483648", 0, 0.0, "2147483648", 1},    // out of range
        {"-2147483648", "-2147483648", 0, 0.0, "-2147483648", 1}, // the lower bound is symmetric
        {"-", "-", 0, 0.0, "-", 0},                               // a lone minus is no error
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        make(etInteger);
        enter();
        // Messages pile up across the rows, so they are cleared just before typing. The count is
        // taken before leave(), which means it covers typing alone.
        messages.clear();
        type(QString::fromLatin1(c.keys));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.textWhileTyping));
        // The values are read while the field still has the focus, so they must follow each key
        // and not wait for the exit. For "12-" the value is already -12 while the text still has
        // the minus at its end.
        EXPECT_EQ(edit->ValueInteger(), c.valueInteger);
        EXPECT_DOUBLE_EQ(edit->ValueFloat(), c.valueFloat);
        ASSERT_EQ(int(messages.size()), c.messages);
        if (c.messages) {
            EXPECT_EQ(messages[0], TKVEdit::TextRangeInteger());
        }
        leave();
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.textAfterExit));
    }
}

// The key filter lets any key through when the selection starts at the first character, because
// that key replaces the text from its start. The change handling then removes what doesn't belong,
// so the "x" typed over "123" leaves an empty field: the old digits are gone and the x is not
// kept.
TEST_F(EditFixture, IntegerSelectionFromFirstCharLetsEverythingThroughThenFilters) {
    make(etInteger);
    enter();
    type("123");
    edit->selectAll();
    type("x");
    EXPECT_EQ(edit->text(), "");
    type("7");
    edit->setSelection(0, 1);
    type("+");
    EXPECT_EQ(edit->text(), ""); // the plus got in and was removed by the change handling
    type("4");
    // An empty selection only places the caret behind the 4, so the next digit is added instead of
    // replacing something.
    edit->setSelection(1, 0);
    type("9");
    EXPECT_EQ(edit->text(), "49");
}

// The length of 4 includes the sign, and the zeros go between the sign and the digits: "-5"
// becomes "-005". The number read from the filled text stays -5.
TEST_F(EditFixture, IntegerZeroFillAndMinusAtExit) {
    make(etInteger);
    edit->SetEditAlign(etAlignValue);
    edit->SetEditLengthAlign(4);
    enter();
    type("-5");
    leave();
    EXPECT_EQ(edit->text(), "-005");
    EXPECT_EQ(edit->ValueInteger(), -5);
}

// A lone minus is not yet a number, so there is no new value to report. The 3 completes "-3" and
// leads to exactly one call.
TEST_F(EditFixture, OnChangeFiresPerChangeButNotForLoneMinus) {
    make(etInteger);
    int changes = 0;
    edit->OnChange = [&] { ++changes; };
    enter();
    type("-");
    EXPECT_EQ(changes, 0);
    type("3");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(edit->ValueInteger(), -3);
}

// The decimals are brought to the precision when the field is left: missing ones become zeros and
// extra ones are cut. The value follows the cut text, so "3.14159" ends as 3.14. An empty field
// becomes "0.00" at precision 2, while precision 0 leaves the decimals as typed. The integer value
// drops the fraction, so 2.99 gives 2.
TEST_F(EditFixture, FloatFieldSeparatorsAndPrecision) {
    struct Case {
        const char *keys;
        int precision;
        const char *after;
        double value;
    } const cases[] = {
        {"3", 2, "3.00", 3.0},      {"3.14159", 2, "3.14", 3.14}, // cut, not rounded
        {"2.999", 2, "2.99", 2.99}, {"", 2, "0.00", 0.0},
        {"3,1.4", 0, "3.14", 3.14}, // a comma becomes the locale's point; a second separator is refused
        {"1.5-", 1, "-1.5", -1.5},  {"7.", 3, "7.000", 7.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        make(etFloat);
        edit->SetEditPrecision(c.precision);
        enter();
        EXPECT_EQ(edit->MaxLength(), 16);
        type(QString::fromLatin1(c.keys));
        leave();
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.after));
        EXPECT_DOUBLE_EQ(edit->ValueFloat(), c.value);
        EXPECT_EQ(edit->ValueInteger(), qint32(c.value));
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(EditFixture, FloatFieldUsesTheLocaleDecimalComma) {
    // SetUp() has already chosen US English, so this must come before make(). TearDown() restores
    // the locale that was set before the test.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    make(etFloat);
    enter();
    type("12.75");
    // The typed point is turned into the comma of the locale, and the value is read with that
    // comma too.
    EXPECT_EQ(edit->text(), "12,75");
    EXPECT_DOUBLE_EQ(edit->ValueFloat(), 12.75);
    EXPECT_EQ(edit->ValueInteger(), 12);
    edit->SetFloat(-0.5);
    EXPECT_EQ(edit->text(), "-0,5");
    EXPECT_DOUBLE_EQ(edit->ValueFloat(), -0.5);
}

TEST_F(EditFixture, SetIntegerAndSetFloatFollowTheType) {
    make(etInteger);
    // A setter that doesn't match the type of the field is ignored and leaves the text empty. The
    // float field below refuses SetInteger() in the same way.
    edit->SetFloat(2.5);
    EXPECT_EQ(edit->text(), "");
    edit->SetInteger(-42);
    EXPECT_EQ(edit->text(), "-42");
    EXPECT_EQ(edit->ValueInteger(), -42);
    EXPECT_DOUBLE_EQ(edit->ValueFloat(), -42.0);

    make(etFloat);
    edit->SetInteger(3);
    EXPECT_EQ(edit->text(), "");
    // Small and large values stay positional: the field's own filter would
    // otherwise read "1e-05" as -15.
    const double values[] = {0.00001, 123456.789, 1e15, -2.5e-7};
    for (double v : values) {
        edit->SetFloat(v);
        EXPECT_DOUBLE_EQ(edit->ValueFloat(), v) << edit->text().toStdString();
    }
    EXPECT_TRUE(messages.empty());
}

// The limit applies to what the user enters. A value set by the program keeps its digits even when
// its text is longer than 16 characters, because cutting it would change the number.
TEST_F(EditFixture, MaxLengthLimitsTypingButNotValuesSetByTheProgram) {
    make(etFloat);
    enter();
    ASSERT_EQ(edit->MaxLength(), 16);
    edit->SetFloat(-0.0000123456789012345); // 22 characters
    EXPECT_DOUBLE_EQ(edit->ValueFloat(), -0.0000123456789012345);
    edit->clear();
    type("12345678901234567890");
    EXPECT_EQ(edit->text(), "1234567890123456");
    // A key that replaces a selection must be accepted in a full field, since the text doesn't
    // grow: two characters go, one comes, and 15 are left.
    edit->setSelection(0, 2);
    type("9");
    EXPECT_EQ(edit->text(), "934567890123456");
    leave();

    make(etInteger);
    edit->SetMaxLength(2);
    enter();
    edit->clear();
    type("123");
    EXPECT_EQ(edit->text(), "12");
    edit->clear();
    // Pasting counts as user input and is cut to the limit as well, so "98765" leaves "98", and
    // the value is read from what remains.
    QApplication::clipboard()->setText("98765");
    edit->paste();
    EXPECT_EQ(edit->text(), "98");
    EXPECT_EQ(edit->ValueInteger(), 98);
}

TEST_F(EditFixture, NotANumberShowsTheThreeLineMessage) {
    make(etFloat);
    // Typing would refuse the second separator, so the text is set directly to reach the change
    // handling with something that is not a number. The value falls back to 0.
    edit->setText("1.2.3");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], TKVEdit::TextRangeNumber());
    EXPECT_EQ(messages[0].count(u'\r'), 2);
    EXPECT_EQ(edit->ValueFloat(), 0.0);
}

TEST(EditDateTime, DateCompletionTable) {
    // A fixed day makes the completion independent of the real date. An empty input becomes this
    // day, and parts that were not typed are taken from it.
    const QDate today(2026, 12, 21);
    const struct {
        // The first two digits are the day, the next up to two are the month and the rest is the
        // year. A short year replaces the last digits of the current one: from 2026, "7", "27" and
        // "027" each give 2027. A text of 10 characters loses the surplus digits, while one of 11
        // comes back unchanged.
        const char *in, *out;
    } cases[] = {
        {"", "21.12.2026"},           {"5", "05.12.2026"},          {"15", "15.12.2026"},
        {"153", "15.03.2026"},        {"1503", "15.03.2026"},       {"15037", "15.03.2027"},
        {"150327", "15.03.2027"},     {"1503027", "15.03.2027"},    {"15032027", "15.03.2027"},
        {"15.03.2027", "15.03.2027"}, {"1503202799", "15.03.2027"}, {"15032027999", "15032027999"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TKVEdit::CompleteDateText(QString::fromLatin1(c.in), u'.', today), QString::fromLatin1(c.out))
            << c.in;
}

TEST(EditDateTime, TimeCompletionTable) {
    const QTime now(14, 7, 33);
    const struct {
        // The first two digits are always the hour, so "930" is hour 93 and not half past nine.
        // Completion doesn't check the range; the time field does that at exit. A single digit
        // left over for minutes or seconds gets a zero in front: "123" gives 12:03. Without
        // seconds a fifth digit is cut, but six digits come back unchanged.
        const char *in;
        bool seconds;
        const char *out;
    } cases[] = {
        {"", false, "14:07"},
        {"", true, "14:07:33"},
        {"9", false, "09:00"},
        {"9", true, "09:00:00"},
        {"123", false, "12:03"},
        {"123", true, "12:03:00"},
        {"1234", false, "12:34"},
        {"12345", true, "12:34:05"},
        {"12345", false, "12:34"},
        {"123456", true, "12:34:56"},
        {"123456", false, "123456"},
        {"930", false, "93:00"},
        {"123456789", true, "123456789"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TKVEdit::CompleteTimeText(QString::fromLatin1(c.in), u':', c.seconds, now),
                  QString::fromLatin1(c.out))
            << c.in << " " << c.seconds;
}

TEST_F(EditFixture, DateFieldCompletesAtExitAndReportsBadDates) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    make(etDate);
    enter();
    EXPECT_EQ(edit->MaxLength(), 10);
    // Empties the field after entry so that the typed digits stand alone and don't mix with a text
    // that is already there.
    edit->clear();
    type("15a03"); // the letter is refused
    EXPECT_EQ(edit->text(), "1503");
    leave();
    const QDate expected(QDate::currentDate().year(), 3, 15);
    EXPECT_EQ(edit->text(), expected.toString("dd.MM.yyyy"));
    // The value of a date is the number of days since 30 December 1899.
    EXPECT_DOUBLE_EQ(edit->ValueDate(), double(QDate(1899, 12, 30).daysTo(expected)));
    EXPECT_EQ(edit->ValueInteger(), qint32(QDate(1899, 12, 30).daysTo(expected)));
    EXPECT_TRUE(messages.empty());

    enter();
    edit->clear();
    // Completes to 31 February, which doesn't exist. The field then reports an error and keeps the
    // text, while its value falls back to today.
    type("3102");
    leave();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Date incorrect");
    EXPECT_EQ(edit->text(), "3102"); // stays as typed
    EXPECT_EQ(edit->ValueInteger(), qint32(QDate(1899, 12, 30).daysTo(QDate::currentDate())));
}

TEST_F(EditFixture, TimeFieldCompletesAtExitAndReplacesBadTimesByNow) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    make(etTime);
    enter();
    EXPECT_EQ(edit->MaxLength(), 5);
    edit->clear();
    type("123");
    leave();
    EXPECT_EQ(edit->text(), "12:03");
    // A time is a fraction of a day: 12:03 is 723 of 1440 minutes, about 0.502.
    EXPECT_NEAR(edit->ValueTime(), (12 * 60 + 3) / 1440.0, 1e-9);
    EXPECT_TRUE(messages.empty());

    enter();
    edit->clear();
    // Completes to 93:00, which is no valid time. Unlike the date field, this one replaces the
    // text with the current time after the message.
    type("930");
    leave();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Time incorrect");
    EXPECT_EQ(edit->text().size(), 5);
    EXPECT_NE(edit->text(), "93:00");
    const QTime shown = QTime::fromString(edit->text(), "HH:mm");
    ASSERT_TRUE(shown.isValid());
    // The shown time has no seconds, so it can lag by up to a minute, and the clock moves on while
    // the test runs.
    EXPECT_LE(std::abs(shown.secsTo(QTime::currentTime())), 120);
}

TEST_F(EditFixture, EscapeRestoresTheTextOfTheFocusEntry) {
    make(etInteger);
    edit->SetInteger(17);
    enter();
    // Moves the caret to the end without a selection, so that the next keys are added to the 17
    // instead of replacing it.
    edit->end(false);
    type("45");
    EXPECT_EQ(edit->text(), "1745");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), "17");
    EXPECT_EQ(edit->ValueInteger(), 17);
}

// Each key replaces the character to the right of the caret: from position 1 in "abcd", X takes
// the place of b and Y that of c. Z then replaces d, and W has nothing left to replace and is
// appended. The text colour shows the mode, so it is checked along with it.
TEST_F(EditFixture, OverwriteModeReplacesTheCharacterAfterTheCaret) {
    make(etString);
    edit->setText("abcd");
    enter();
    edit->setCursorPosition(1);
    QTest::keyClick(edit, Qt::Key_Insert);
    ASSERT_EQ(edit->InsertKeyState(), iksOverWrite);
    type("XY");
    EXPECT_EQ(edit->text(), "aXYd");
    EXPECT_EQ(edit->palette().color(QPalette::Text), edit->FontColorOnOverWrite());
    type("ZW"); // at the end it appends
    EXPECT_EQ(edit->text(), "aXYZW");
    QTest::keyClick(edit, Qt::Key_Insert);
    EXPECT_EQ(edit->InsertKeyState(), iksInsert);
    edit->setCursorPosition(0);
    type("q");
    EXPECT_EQ(edit->text(), "qaXYZW");
    EXPECT_EQ(edit->palette().color(QPalette::Text), edit->FontColorOnFocus());
}

TEST_F(EditFixture, TextFieldUpperCaseAndAlignment) {
    make(etString);
    edit->SetFirstCharUpper(true);
    enter();
    // A capital follows a blank and an opening bracket as well as the start of the text.
    type("hans (peter) m");
    EXPECT_EQ(edit->text(), "Hans (Peter) M");

    // The text is filled with blanks to 6 characters. Left alignment first drops the leading
    // blanks. Centring puts half of the missing blanks in front, rounded to the even neighbour,
    // and the rest behind: "abc" lacks 3, so 2 go in front and 1 behind. Value alignment has no
    // effect on a text field.
    const struct {
        TEditAlign align;
        const char *in, *out;
    } cases[] = {
        {etAlignRight, "ab", "    ab"},     {etAlignLeft, "  ab", "ab    "},  {etAlignLeft, "   ", "      "},
        {etAlignCenter, "ab", "  ab  "},    {etAlignCenter, "abc", "  abc "}, // 1.5 rounds to 2
        {etAlignCenter, "abcde", "abcde "},                                   // 0.5 rounds to 0
        {etAlignValue, "ab", "ab"},         {etAlignNone, "ab", "ab"},
    };
    for (const auto &c : cases) {
        make(etString);
        edit->SetEditAlign(c.align);
        edit->SetEditLengthAlign(6);
        edit->setText(QString::fromLatin1(c.in));
        // The alignment is checked after a complete entry and exit, without any key in between.
        enter();
        leave();
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.out)) << c.in << " align " << c.align;
    }
}

TEST_F(EditFixture, ColoursFollowTheFocusAndBoundVariableTakesTheValue) {
    make(etFloat);
    edit->SetColorOnNotFocus(QColor(192, 192, 192));
    edit->SetColorOnFocus(Qt::white);
    double bound = 2.25;
    // Binding shows the current value of the variable at once. The typed value is checked in the
    // variable after the field has lost the focus.
    edit->SetPtrToData(&bound);
    EXPECT_EQ(edit->text(), "2.25");
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(192, 192, 192));
    enter();
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::red));
    edit->selectAll();
    type("8.5");
    leave();
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(192, 192, 192));
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_DOUBLE_EQ(bound, 8.5);
}

TEST_F(EditFixture, FocusHandlingWidthTabCharacterReadOnlyAndBoundVariables) {
    make(etInteger);
    edit->setFixedHeight(edit->sizeHint().height());
    // Opens the width limits, so that the checks after leaving can tell whether the field gave up
    // its focus width and returned to these values.
    edit->setMinimumWidth(0);
    edit->setMaximumWidth(QWIDGETSIZE_MAX);
    edit->SetWidthOnFocus(230);
    edit->SetEditKeyByTab(QChar(13)); // Enter moves on to the next field
    qint32 bound = 41;
    edit->SetPtrToData(&bound);
    EXPECT_EQ(edit->text(), "41");
    edit->setReadOnly(true);
    int entered = 0, exited = 0;
    edit->OnEnter = [&] { ++entered; };
    edit->OnExit = [&] { ++exited; };
    // The field keeps the address and not a copy, so a change made behind its back shows at the
    // next entry without another call.
    bound = 7; // the text follows the variable at each entry
    enter();
    EXPECT_FALSE(edit->isReadOnly()); // a field takes input whenever it has the focus
    EXPECT_EQ(edit->width(), 230);
    EXPECT_EQ(edit->text(), "7");
    EXPECT_EQ(entered, 1);
    // Places the caret behind the 7, so the typed 3 makes 73, which is the number expected in the
    // variable after leaving.
    edit->end(false);
    type("3");
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(exited, 1);
    EXPECT_EQ(edit->minimumWidth(), 0); // the layout decides the width again
    EXPECT_EQ(edit->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(bound, 73);

    make(etString);
    // Nothing is typed here: entering and leaving are enough to apply the capital letter and write
    // the result back to the bound text.
    QString name = "probe";
    edit->SetPtrToData(&name);
    edit->SetFirstCharUpper(true);
    enter();
    leave();
    EXPECT_EQ(name, "Probe");
}

TEST_F(EditFixture, HintShowsTheWholeTextOfANarrowUnfocusedField) {
    make(etString);
    // There is one controller for the whole application rather than one per field, so its state
    // carries over from one step to the next. In the steps below, status 1 means that the mouse is
    // over the field and the delay is running, 2 that the hint is shown, and 0 that a key has
    // ended it.
    auto *hc = GlobalHintController();
    ASSERT_NE(hc, nullptr);
    edit->setFixedWidth(60);
    other->setFocus();
    QApplication::processEvents();
    edit->setText("a text much wider than the narrow field");
    QElapsedTimer waited;
    // The clock starts before the mouse moves, so the measured time can't be shorter than the real
    // wait.
    waited.start();
    QTest::mouseMove(edit, QPoint(10, 5));
    EXPECT_EQ(hc->CurStatus(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hc->CurStatus() == 2; }, 30000));
    // The hint needs two timer ticks (a tick may come a little early).
    EXPECT_GE(waited.elapsed(), HintDelay * 3 / 2);
    EXPECT_TRUE(hc->isVisible());
    EXPECT_EQ(hc->HintText(), edit->text());
    EXPECT_GT(hc->width(), edit->width());
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(hc->CurStatus(), 0);
    EXPECT_FALSE(hc->isVisible());

    // A text that fits shows no hint.
    edit->setText("ab");
    // Moves to a different point than before, so that the field gets a real mouse movement and
    // starts a new wait.
    QTest::mouseMove(edit, QPoint(12, 6));
    // The tick that would show it lets the field go instead.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hc->CurStatus() != 1; }, 30000));
    // The wait above ends on any status other than 1, so this line makes sure that it didn't end
    // because the hint was shown.
    EXPECT_NE(hc->CurStatus(), 2);
    hc->ResetCaptive();
}

} // namespace
