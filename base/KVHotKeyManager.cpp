/*
 * Packs system-wide hot keys into one number, turns them into readable text, and registers them
 * with the platform. The low byte of the number holds the key and separate flag bits hold the
 * modifiers. A combination to register is split into these parts and its atom serves as the
 * registration id; a key press comes back as id, modifiers and key, is packed again and looked up
 * in the manager's list. That list and the platform registrations have to change together.
 */
#include "base/KVHotKeyManager.h"

#include "base/KVHotKeys.h"

#include <QWidget>

// English defaults that hold until the first HotKeyToText call, which replaces them through
// initModifierNames.
QString ShiftKeyName = QStringLiteral("Shift");
QString CtrlKeyName = QStringLiteral("Ctrl");
QString AltKeyName = QStringLiteral("Alt");
QString WinKeyName = QStringLiteral("Win");

namespace {

constexpr quint16 kVkShift = 16;
constexpr quint16 kVkControl = 17;
constexpr quint16 kVkMenu = 18;
constexpr quint16 kFirstMediaKey = 166;
constexpr quint16 kLastMediaKey = 183;

// Indexed by key code minus kFirstMediaKey, so order and count must match the range 166 to 183:
// key 173 gives entry 7, "Volume Mute".
const char *const kMediaKeyNames[] = {
    "Browser Back",      "Browser Forward",     "Browser Refresh",    "Browser Stop",     "Browser Search",
    "Browser Favorites", "Browser Start/Home",  "Volume Mute",        "Volume Down",      "Volume Up",
    "Next Track",        "Previous Track",      "Stop Media",         "Play/Pause Media", "Start Mail",
    "Select Media",      "Start Application 1", "Start Application 2"};

QString atomName(quint32 hotKey) { return QStringLiteral("HotKeyManagerHotKey%1").arg(hotKey); }

QString keyName(quint16 key, bool localized) {
    const QLocale::Language layout = localized ? kvplatform::KeyboardLayoutLanguage() : QLocale::English;
    QString name = kvplatform::VirtualKeyName(key, layout);
    // An empty or one-character platform name is no use for a media key, so the fixed English name
    // replaces it, even when a localized name was asked for.
    if (name.size() <= 1 && IsMediaKey(key))
        name = MediaKeyName(key);
    return name;
}

// The modifier names of the keyboard layout, taken once.
void initModifierNames() {
    static bool done = false;
    if (done)
        return;
    done = true;
    ShiftKeyName = keyName(kVkShift, true);
    CtrlKeyName = keyName(kVkControl, true);
    AltKeyName = keyName(kVkMenu, true);
    // The Win name is not looked up but follows the letter case of the Alt name: "ALT" turns "Win"
    // into "WIN".
    if (IsUpperLetters(AltKeyName.toLatin1()))
        WinKeyName = WinKeyName.toUpper();
}

} // namespace

// Inverse of SeparateHotKey as long as Key fits in 8 bits; a larger value would run into the bits
// above the key.
quint32 HotKeyToShortCut(quint8 Modifiers, quint16 Key) {
    quint32 v = Key;
    if (Modifiers & kvplatform::kModShift)
        v += kHotKeyShift;
    if (Modifiers & kvplatform::kModControl)
        v += kHotKeyCtrl;
    if (Modifiers & kvplatform::kModAlt)
        v += kHotKeyAlt;
    if (Modifiers & kvplatform::kModWin)
        v += kHotKeyWin;
    return v;
}

void SeparateHotKey(quint32 HotKey, quint16 &Key, quint16 &Modifiers) {
    Key = quint16(HotKey & 0xFF);
    Modifiers = 0;
    if (HotKey & kHotKeyShift)
        Modifiers |= kvplatform::kModShift;
    if (HotKey & kHotKeyCtrl)
        Modifiers |= kvplatform::kModControl;
    if (HotKey & kHotKeyAlt)
        Modifiers |= kvplatform::kModAlt;
    if (HotKey & kHotKeyWin)
        Modifiers |= kvplatform::kModWin;
}

bool IsMediaKey(quint16 Key) { return Key >= kFirstMediaKey && Key <= kLastMediaKey; }

QString MediaKeyName(quint16 Key) {
    return IsMediaKey(Key) ? QString::fromLatin1(kMediaKeyNames[Key - kFirstMediaKey]) : QString();
}

// True for empty text too; only A to Z count, so a digit, space or accented letter gives false.
bool IsUpperLetters(const QByteArray &text) {
    for (char c : text)
        if (c < 'A' || c > 'Z')
            return false;
    return true;
}

// The modifiers come in the fixed order Ctrl, Shift, Alt, Win, whatever the bit order. Without
// Localized the literals are used, so the text does not depend on the keyboard layout.
QString HotKeyToText(quint32 HotKey, bool Localized) {
    initModifierNames();
    const quint16 key = quint16(HotKey & 0xFF);
    QString prefix;
    if (HotKey & kHotKeyCtrl)
        prefix += (Localized ? CtrlKeyName : QStringLiteral("Ctrl")) + u'+';
    if (HotKey & kHotKeyShift)
        prefix += (Localized ? ShiftKeyName : QStringLiteral("Shift")) + u'+';
    if (HotKey & kHotKeyAlt)
        prefix += (Localized ? AltKeyName : QStringLiteral("Alt")) + u'+';
    if (HotKey & kHotKeyWin)
        prefix += (Localized ? WinKeyName : QStringLiteral("Win")) + u'+';
    return prefix + keyName(key, Localized);
}

TKVHotKeyManager::TKVHotKeyManager(QWidget *owner)
    : QObject(owner), FHandle(std::make_unique<kvplatform::HotKeyWindow>(owner)) {
    FHandle->OnHotKey = [this](int id, quint16 modifiers, quint16 key) { HotKeyWndProc(id, modifiers, key); };
}

TKVHotKeyManager::~TKVHotKeyManager() { ClearHotKeys(); }

// Returns the atom as the index for later calls, or 0 when the platform refuses the combination;
// the atom is then released and the list stays as it was.
quint16 TKVHotKeyManager::AddHotKey(quint32 HotKey) {
    quint16 key = 0, modifiers = 0;
    SeparateHotKey(HotKey, key, modifiers);
    const quint16 index = kvplatform::GlobalAddAtom(atomName(HotKey));
    if (!FHandle->RegisterHotKey(index, modifiers, key)) {
        kvplatform::GlobalDeleteAtom(index);
        return 0;
    }
    HotKeyList.push_back({HotKey, index});
    return index;
}

quint16 TKVHotKeyManager::ChangeHotKey(quint16 Index, quint32 NewHotKey) {
    for (const HotKeyEntry &e : HotKeyList)
        if (e.Index == Index) {
            // The old entry goes first, so after a refused new combination neither is registered.
            // Returning at once matters, because the removal erases from the list being walked.
            RemoveHotKeyByIndex(Index);
            return AddHotKey(NewHotKey);
        }
    return 0;
}

bool TKVHotKeyManager::UnregisterItem(const HotKeyEntry &e) {
    const bool ok = FHandle->UnregisterHotKey(e.Index);
    kvplatform::GlobalDeleteAtom(e.Index);
    return ok;
}

bool TKVHotKeyManager::RemoveHotKey(quint32 HotKey) {
    for (auto it = HotKeyList.begin(); it != HotKeyList.end(); ++it)
        if (it->HotKey == HotKey) {
            // Copied because erase invalidates the iterator. The entry leaves the list even when
            // unregistering fails; the result only reports that failure.
            const HotKeyEntry e = *it;
            HotKeyList.erase(it);
            return UnregisterItem(e);
        }
    return false;
}

bool TKVHotKeyManager::RemoveHotKeyByIndex(quint16 Index) {
    for (auto it = HotKeyList.begin(); it != HotKeyList.end(); ++it)
        if (it->Index == Index) {
            const HotKeyEntry e = *it;
            HotKeyList.erase(it);
            return UnregisterItem(e);
        }
    return false;
}

void TKVHotKeyManager::ClearHotKeys() {
    while (!HotKeyList.empty()) {
        const HotKeyEntry e = HotKeyList.back();
        HotKeyList.pop_back();
        UnregisterItem(e);
    }
}

bool TKVHotKeyManager::HotKeyValid(quint32 HotKey) {
    quint16 key = 0, modifiers = 0;
    const quint16 index = kvplatform::GlobalAddAtom(atomName(HotKey));
    SeparateHotKey(HotKey, key, modifiers);
    bool result = false;
    // Success here means this window already holds the combination, so it is registered again and
    // counts as valid. Otherwise a trial registration decides and is undone at once.
    if (FHandle->UnregisterHotKey(index)) {
        FHandle->RegisterHotKey(index, modifiers, key);
        result = true;
    } else if (FHandle->RegisterHotKey(index, modifiers, key)) {
        FHandle->UnregisterHotKey(index);
        result = true;
    }
    kvplatform::GlobalDeleteAtom(index);
    return result;
}

void TKVHotKeyManager::HotKeyWndProc(int id, quint16 modifiers, quint16 key) {
    if (!OnHotKeyPressed)
        return;
    // Packed again to compare with the stored values; a combination not in the list is ignored.
    const quint32 value = HotKeyToShortCut(quint8(modifiers), key);
    for (const HotKeyEntry &e : HotKeyList)
        if (e.HotKey == value) {
            OnHotKeyPressed(value, quint16(id));
            return;
        }
}
