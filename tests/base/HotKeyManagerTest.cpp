// Hot key values, their texts, and registrations pressed through the real
// shortcut machinery of an active window.

#include "base/KVHotKeyManager.h"
#include "base/KVHotKeys.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks that a hot key packs into one number and back, that it turns into text, and that a
// registered one reaches its handler when pressed. The value tests need no window. The manager
// tests share a fixture that shows and activates one, send it key clicks and compare what the
// OnHotKeyPressed handler recorded with the index AddHotKey returned. An index of 0 means refused,
// so the tests keep the non-zero ones to match against.
constexpr quint16 kVkHome = 36;
constexpr quint16 kVkUp = 38;
constexpr quint16 kVkLeft = 37;

// The low byte holds the key and bits 13 to 16 the modifiers: 4 sets 0x2000, 2 sets 0x4000, 1 sets
// 0x8000 and 8 sets 0x10000. Ctrl+Home is thus 0x4000 | 36 = 0x4024.
TEST(HotKeyValue, ShortCutAndSeparationAreInverse) {
    const struct {
        quint8 modifiers;
        quint16 key;
        quint32 value;
    } cases[] = {
        {4, kVkUp, 0x2026},   // Shift+Up
        {2, kVkHome, 0x4024}, // Ctrl+Home
        {1, 0x70, 0x8070},    // Alt+F1
        {8, 'E', 0x10045},    // Win+E
        {1 | 2 | 4 | 8, kVkLeft, 0x1E025},
        {0, ' ', 0x20},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(HotKeyToShortCut(c.modifiers, c.key), c.value);
        quint16 key = 0, mods = 0;
        SeparateHotKey(c.value, key, mods);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(mods, c.modifiers);
    }
    quint16 key = 0, mods = 0;
    // 0x1F26 has bits 8 to 12 set and the modifier bits clear, so only the low byte 0x26 = 38
    // comes through.
    SeparateHotKey(0x1F26, key, mods); // bits 8-12 are not used
    EXPECT_EQ(key, kVkUp);
    EXPECT_EQ(mods, 0);
}

TEST(HotKeyValue, TextsWithUsNames) {
    const struct {
        quint32 value;
        const char *text;
    } cases[] = {
        {kHotKeyCtrl | kHotKeyShift | kVkHome, "Ctrl+Shift+Home"}, // Ctrl first, then Shift, no blanks
        {kHotKeyAlt | 0x73, "Alt+F4"},
        {kHotKeyWin | kHotKeyAlt | 'E', "Alt+Win+E"},
        {kHotKeyShift | 0x21, "Shift+Page Up"},
        {0x65, "Num 5"},
        {kHotKeyCtrl | ' ', "Ctrl+Space"},
        {173, "Volume Mute"},
        {kHotKeyCtrl | 179, "Ctrl+Play/Pause Media"},
        {0xFF, ""}, // a key without a name
    };
    for (const auto &c : cases)
        EXPECT_EQ(HotKeyToText(c.value, false), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(kvplatform::VirtualKeyName(kVkHome, QLocale::German), QString::fromUtf8("Pos1"));
    EXPECT_EQ(kvplatform::VirtualKeyName(17, QLocale::German), "Strg");
}

// Both ends of the range 166 to 183 are tried together with the neighbour outside. Empty text
// counts as upper letters, but a blank inside the text does not.
TEST(HotKeyValue, MediaKeysAndUpperLetters) {
    EXPECT_FALSE(IsMediaKey(165));
    EXPECT_TRUE(IsMediaKey(166));
    EXPECT_TRUE(IsMediaKey(183));
    EXPECT_FALSE(IsMediaKey(184));
    EXPECT_EQ(MediaKeyName(166), "Browser Back");
    EXPECT_EQ(MediaKeyName(183), "Start Application 2");
    EXPECT_EQ(MediaKeyName(184), "");
    EXPECT_TRUE(IsUpperLetters(""));
    EXPECT_TRUE(IsUpperLetters("ALT"));
    EXPECT_FALSE(IsUpperLetters("Alt"));
    EXPECT_FALSE(IsUpperLetters("ALT GR"));
}

class HotKeyManagerTest : public ::testing::Test {
protected:
    // Qt shortcuts need an active window, so a test body must not start before activation; a
    // failed assertion here keeps it from running.
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(200, 100);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void press(Qt::Key key, Qt::KeyboardModifiers mods) { QTest::keyClick(window.get(), key, mods); }

    std::unique_ptr<QWidget> window;
};

TEST_F(HotKeyManagerTest, RegisteredKeysFireWithValueAndIndex) {
    TKVHotKeyManager m(window.get());
    std::vector<std::pair<quint32, quint16>> pressed;
    m.OnHotKeyPressed = [&](quint32 v, quint16 i) { pressed.emplace_back(v, i); };
    const quint32 shiftUp = HotKeyToShortCut(4, kVkUp);
    const quint32 ctrlHome = HotKeyToShortCut(2, kVkHome);
    const quint16 a = m.AddHotKey(shiftUp);
    const quint16 b = m.AddHotKey(ctrlHome);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    press(Qt::Key_Up, Qt::ShiftModifier);
    press(Qt::Key_Home, Qt::ControlModifier);
    press(Qt::Key_Up, Qt::NoModifier); // not registered
    // Asserted, not just expected, because the next lines index the vector. The plain Up added
    // nothing.
    ASSERT_EQ(pressed.size(), 2u);
    EXPECT_EQ(pressed[0], std::make_pair(shiftUp, a));
    EXPECT_EQ(pressed[1], std::make_pair(ctrlHome, b));

    // The same value twice is refused; the first registration stays.
    EXPECT_EQ(m.AddHotKey(shiftUp), 0);
    EXPECT_EQ(m.Count(), 2);
    press(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(pressed.size(), 3u);

    EXPECT_TRUE(m.RemoveHotKey(shiftUp));
    EXPECT_FALSE(m.RemoveHotKey(shiftUp));
    press(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(pressed.size(), 3u);

    // The registration moves to Alt+Left under a new index, which the caller must keep; b no
    // longer works for a change or a removal.
    const quint16 c = m.ChangeHotKey(b, HotKeyToShortCut(1, kVkLeft));
    EXPECT_NE(c, 0);
    EXPECT_EQ(m.ChangeHotKey(b, ctrlHome), 0); // b is gone
    press(Qt::Key_Home, Qt::ControlModifier);
    press(Qt::Key_Left, Qt::AltModifier);
    // Ctrl+Home adds nothing, which also shows that the refused change did not register it again.
    // Alt+Left is the fourth entry.
    ASSERT_EQ(pressed.size(), 4u);
    EXPECT_EQ(pressed[3].second, c);
    EXPECT_FALSE(m.RemoveHotKeyByIndex(b));
}

TEST_F(HotKeyManagerTest, CombinationsAreExclusiveAndFreedByClearAndDestruction) {
    const quint32 ctrlSpace = HotKeyToShortCut(2, ' ');
    // Held by pointer so that it can be destroyed while second is still alive.
    auto first = std::make_unique<TKVHotKeyManager>(window.get());
    TKVHotKeyManager second(window.get());
    int firstPresses = 0;
    first->OnHotKeyPressed = [&](quint32, quint16) { ++firstPresses; };
    ASSERT_NE(first->AddHotKey(ctrlSpace), 0);
    EXPECT_TRUE(first->HotKeyValid(ctrlSpace)); // its own
    EXPECT_FALSE(second.HotKeyValid(ctrlSpace));
    EXPECT_EQ(second.AddHotKey(ctrlSpace), 0);
    press(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(firstPresses, 1); // the trial left the registration in place

    first->ClearHotKeys();
    EXPECT_EQ(first->Count(), 0);
    EXPECT_TRUE(second.HotKeyValid(ctrlSpace));
    EXPECT_EQ(second.Count(), 0); // a trial registers nothing
    // Registered again so that the destructor has something to release; otherwise the check after
    // the reset would pass on ClearHotKeys alone.
    ASSERT_NE(first->AddHotKey(ctrlSpace), 0);
    first.reset();
    EXPECT_NE(second.AddHotKey(ctrlSpace), 0);
    EXPECT_EQ(second.AddHotKey(0xFF), 0); // no such key
}

TEST_F(HotKeyManagerTest, NoHandlerNoEventAndKeysWorkFromAnyWindowOfTheProgram) {
    TKVHotKeyManager m(window.get());
    ASSERT_NE(m.AddHotKey(HotKeyToShortCut(0, 0x74)), 0); // F5
    press(Qt::Key_F5, Qt::NoModifier);                    // no handler: nothing happens
    // Counting starts after the press without a handler, so the final 1 is the press in the other
    // window alone.
    int presses = 0;
    m.OnHotKeyPressed = [&](quint32, quint16) { ++presses; };
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTest::keyClick(&other, Qt::Key_F5);
    EXPECT_EQ(presses, 1);
}

} // namespace
