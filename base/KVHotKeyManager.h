#pragma once
// TKVHotKeyManager: hot keys of a program window (graph scrolling and zoom)
// and the conversions between a hot key value, registration parameters and a
// display text.
//
// Hot key value (32 bits): bits 0-7 the Windows virtual key, 0x2000 Shift,
// 0x4000 Ctrl, 0x8000 Alt, 0x10000 Windows key. Registration modifiers:
// 1 Alt, 2 Ctrl, 4 Shift, 8 Windows key. The registrations are
// application-scoped: they act while a window of the program is active.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kvplatform {
class HotKeyWindow;
}
class QWidget;

inline constexpr quint32 kHotKeyShift = 0x2000;
inline constexpr quint32 kHotKeyCtrl = 0x4000;
inline constexpr quint32 kHotKeyAlt = 0x8000;
inline constexpr quint32 kHotKeyWin = 0x10000;

// Localisable modifier names; set from the keyboard layout on first use of
// HotKeyToText.
extern QString ShiftKeyName;
extern QString CtrlKeyName;
extern QString AltKeyName;
extern QString WinKeyName;

quint32 HotKeyToShortCut(quint8 Modifiers, quint16 Key);
void SeparateHotKey(quint32 HotKey, quint16 &Key, quint16 &Modifiers);
QString HotKeyToText(quint32 HotKey, bool Localized);
bool IsMediaKey(quint16 Key);
QString MediaKeyName(quint16 Key);
bool IsUpperLetters(const QByteArray &text);

class TKVHotKeyManager : public QObject {
public:
    // The owner is the window whose hot keys these are.
    explicit TKVHotKeyManager(QWidget *owner);
    ~TKVHotKeyManager() override;

    // The registration index, 0 when the combination cannot be registered
    // (taken by this or another window of the program, or no such key).
    quint16 AddHotKey(quint32 HotKey);
    quint16 ChangeHotKey(quint16 Index, quint32 NewHotKey);
    bool RemoveHotKey(quint32 HotKey);
    bool RemoveHotKeyByIndex(quint16 Index);
    void ClearHotKeys();
    bool HotKeyValid(quint32 HotKey);
    int Count() const { return int(HotKeyList.size()); }

    // A press of a registered combination: its value and index.
    std::function<void(quint32 HotKey, quint16 Index)> OnHotKeyPressed;

private:
    struct HotKeyEntry {
        quint32 HotKey;
        quint16 Index;
    };
    bool UnregisterItem(const HotKeyEntry &e);
    void HotKeyWndProc(int id, quint16 modifiers, quint16 key);

    std::unique_ptr<kvplatform::HotKeyWindow> FHandle;
    std::vector<HotKeyEntry> HotKeyList;
};
