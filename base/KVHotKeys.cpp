/*
 * Turns Windows virtual keys with modifier bits into Qt key sequences and key names, and registers
 * such combinations as QShortcut objects on a host window. RegisterHotKey goes through
 * HotKeySequence to resolve, which knows the keys, and the shortcut's activation comes back as a
 * call of OnHotKey. Two tables are shared by the whole program and have no lock: the atom numbers
 * with their reference counts, and the taken combinations, which a HotKeyWindow checks before it
 * registers and frees when it unregisters.
 */
#include "base/KVHotKeys.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QShortcut>

#include <set>
#include <utility>

namespace kvplatform {

namespace {

// First number of the atom table (string atoms start there on Windows too).
constexpr quint16 kFirstAtom = 0xC000;

// The names are UTF-8 and are decoded in resolve. An empty name leaves the key usable for a
// registration, but VirtualKeyName returns an empty text for it.
struct KeyInfo {
    quint16 vk;
    int qtKey;
    bool keypad;
    const char *us;
    const char *de;
};

// Windows virtual keys with their Qt key and the names the US and German
// keyboard layouts give them. Letters, digits and F-keys follow below.
constexpr KeyInfo kKeys[] = {
    {0x08, Qt::Key_Backspace, false, "Backspace", "Rücktaste"},
    {0x09, Qt::Key_Tab, false, "Tab", "Tabulator"},
    {0x0D, Qt::Key_Return, false, "Enter", "Eingabe"},
    {0x10, Qt::Key_Shift, false, "Shift", "Umschalt"},
    {0x11, Qt::Key_Control, false, "Ctrl", "Strg"},
    {0x12, Qt::Key_Alt, false, "Alt", "Alt"},
    {0x13, Qt::Key_Pause, false, "Pause", "Pause"},
    {0x14, Qt::Key_CapsLock, false, "Caps Lock", "Feststell"},
    {0x1B, Qt::Key_Escape, false, "Esc", "ESC"},
    {0x20, Qt::Key_Space, false, "Space", "Leer"},
    {0x21, Qt::Key_PageUp, false, "Page Up", "Bild-Auf"},
    {0x22, Qt::Key_PageDown, false, "Page Down", "Bild-Ab"},
    {0x23, Qt::Key_End, false, "End", "Ende"},
    {0x24, Qt::Key_Home, false, "Home", "Pos1"},
    {0x25, Qt::Key_Left, false, "Left", "Nach-links"},
    {0x26, Qt::Key_Up, false, "Up", "Nach-oben"},
    {0x27, Qt::Key_Right, false, "Right", "Nach-rechts"},
    {0x28, Qt::Key_Down, false, "Down", "Nach-unten"},
    {0x2C, Qt::Key_Print, false, "Print Screen", "Druck"},
    {0x2D, Qt::Key_Insert, false, "Insert", "Einfg"},
    {0x2E, Qt::Key_Delete, false, "Delete", "Entf"},
    {0x5B, Qt::Key_Meta, false, "Left Windows", "Linke Windows"},
    {0x5D, Qt::Key_Menu, false, "Application", "Anwendung"},
    {0x6A, Qt::Key_Asterisk, true, "Num *", "Num *"},
    {0x6B, Qt::Key_Plus, true, "Num +", "Num +"},
    {0x6D, Qt::Key_Minus, true, "Num -", "Num -"},
    {0x6E, Qt::Key_Period, true, "Num Del", "Num Komma"},
    {0x6F, Qt::Key_Slash, true, "Num /", "Num /"},
    {0x90, Qt::Key_NumLock, false, "Num Lock", "Num-Taste"},
    {0x91, Qt::Key_ScrollLock, false, "Scroll Lock", "Rollen"},
    // Browser, volume, media and launch keys: no names of their own here.
    {0xA6, Qt::Key_Back, false, "", ""},
    {0xA7, Qt::Key_Forward, false, "", ""},
    {0xA8, Qt::Key_Refresh, false, "", ""},
    {0xA9, Qt::Key_Stop, false, "", ""},
    {0xAA, Qt::Key_Search, false, "", ""},
    {0xAB, Qt::Key_Favorites, false, "", ""},
    {0xAC, Qt::Key_HomePage, false, "", ""},
    {0xAD, Qt::Key_VolumeMute, false, "", ""},
    {0xAE, Qt::Key_VolumeDown, false, "", ""},
    {0xAF, Qt::Key_VolumeUp, false, "", ""},
    {0xB0, Qt::Key_MediaNext, false, "", ""},
    {0xB1, Qt::Key_MediaPrevious, false, "", ""},
    {0xB2, Qt::Key_MediaStop, false, "", ""},
    {0xB3, Qt::Key_MediaTogglePlayPause, false, "", ""},
    {0xB4, Qt::Key_LaunchMail, false, "", ""},
    {0xB5, Qt::Key_LaunchMedia, false, "", ""},
    {0xB6, Qt::Key_Launch0, false, "", ""},
    {0xB7, Qt::Key_Launch1, false, "", ""},
    // Punctuation keys of the US layout.
    {0xBA, Qt::Key_Semicolon, false, ";", ";"},
    {0xBB, Qt::Key_Equal, false, "=", "="},
    {0xBC, Qt::Key_Comma, false, ",", ","},
    {0xBD, Qt::Key_Minus, false, "-", "-"},
    {0xBE, Qt::Key_Period, false, ".", "."},
    {0xBF, Qt::Key_Slash, false, "/", "/"},
    {0xC0, Qt::Key_QuoteLeft, false, "`", "`"},
    {0xDB, Qt::Key_BracketLeft, false, "[", "["},
    {0xDC, Qt::Key_Backslash, false, "\\", "\\"},
    {0xDD, Qt::Key_BracketRight, false, "]", "]"},
    {0xDE, Qt::Key_Apostrophe, false, "'", "'"},
};

// A qtKey of 0 means that the virtual key is unknown; HotKeySequence relies on it.
struct Resolved {
    int qtKey = 0;
    bool keypad = false;
    QString us, de;
};

// Digits, letters, number pad digits and F-keys are computed from their contiguous code ranges;
// the table is searched for the rest. An unknown key leaves the result at its defaults.
Resolved resolve(quint16 vk) {
    Resolved r;
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
        r.qtKey = vk; // Qt's keys for digits and letters are their ASCII codes
        r.us = r.de = QString(QChar(vk));
    } else if (vk >= 0x60 && vk <= 0x69) {
        // 0x65 gives Qt::Key_0 + 5, the same Qt key as the digit 5 of the main row; the keypad
        // flag is what keeps the two apart.
        r.qtKey = Qt::Key_0 + (vk - 0x60);
        r.keypad = true;
        r.us = r.de = QStringLiteral("Num %1").arg(vk - 0x60);
    } else if (vk >= 0x70 && vk <= 0x87) {
        // 0x73 is 3 above 0x70 and gives F4; the upper end 0x87 gives F24.
        r.qtKey = Qt::Key_F1 + (vk - 0x70);
        r.us = r.de = QStringLiteral("F%1").arg(vk - 0x70 + 1);
    } else {
        for (const KeyInfo &k : kKeys) {
            if (k.vk == vk) {
                r.qtKey = k.qtKey;
                r.keypad = k.keypad;
                r.us = QString::fromUtf8(k.us);
                r.de = QString::fromUtf8(k.de);
                break;
            }
        }
    }
    return r;
}

// The entry leaves the table when refs falls to 0, and its number is then free for another name.
struct AtomEntry {
    quint16 atom;
    int refs;
};
std::map<QString, AtomEntry> &atomTable() {
    static std::map<QString, AtomEntry> t;
    return t;
}

// Combinations registered anywhere in the program.
std::set<std::pair<quint16, quint16>> &takenCombinations() {
    static std::set<std::pair<quint16, quint16>> s;
    return s;
}

} // namespace

// An unknown key yields an empty sequence whatever the modifiers are, which RegisterHotKey takes
// as its sign to refuse.
QKeySequence HotKeySequence(quint16 modifiers, quint16 virtualKey) {
    const Resolved r = resolve(virtualKey);
    if (r.qtKey == 0)
        return QKeySequence();
    Qt::KeyboardModifiers m;
    if (modifiers & kModAlt)
        m |= Qt::AltModifier;
    if (modifiers & kModControl)
        m |= Qt::ControlModifier;
    if (modifiers & kModShift)
        m |= Qt::ShiftModifier;
    if (modifiers & kModWin)
        m |= Qt::MetaModifier;
    // Without this modifier "Num 5" and "5" would give the same sequence.
    if (r.keypad)
        m |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(m, Qt::Key(r.qtKey)));
}

QString VirtualKeyName(quint16 virtualKey, QLocale::Language layout) {
    const Resolved r = resolve(virtualKey);
    return layout == QLocale::German ? r.de : r.us;
}

// Without a GUI application there is no input method to ask, so the system locale decides.
QLocale::Language KeyboardLayoutLanguage() {
    if (QGuiApplication::instance())
        if (QInputMethod *im = QGuiApplication::inputMethod())
            return im->locale().language();
    return QLocale::system().language();
}

// A known name gets its old number back and one more reference, so each call needs its own
// GlobalDeleteAtom. Names are compared with regard to case.
quint16 GlobalAddAtom(const QString &name) {
    auto &t = atomTable();
    auto it = t.find(name);
    if (it != t.end()) {
        ++it->second.refs;
        return it->second.atom;
    }
    // Takes the lowest free number: with 0xC000 and 0xC002 in use the new name gets 0xC001.
    quint16 atom = kFirstAtom;
    std::set<quint16> used;
    for (const auto &[n, e] : t)
        used.insert(e.atom);
    while (used.count(atom))
        ++atom;
    t.emplace(name, AtomEntry{atom, 1});
    return atom;
}

// The map is ordered by name, so the number has to be searched for. An unknown number changes
// nothing.
void GlobalDeleteAtom(quint16 atom) {
    auto &t = atomTable();
    for (auto it = t.begin(); it != t.end(); ++it) {
        if (it->second.atom == atom) {
            if (--it->second.refs <= 0)
                t.erase(it);
            return;
        }
    }
}

// The host is not owned. The QPointer turns null when the host is destroyed, and RegisterHotKey
// refuses from then on.
HotKeyWindow::HotKeyWindow(QWidget *host) : host_(host) {}

// Going through UnregisterHotKey also frees the combinations in the program-wide set; otherwise
// they would stay taken for the rest of the run.
HotKeyWindow::~HotKeyWindow() {
    while (!registrations_.empty())
        UnregisterHotKey(registrations_.begin()->first);
}

// The refusals all come before the first change, so a false result leaves both tables as they
// were.
bool HotKeyWindow::RegisterHotKey(int id, quint16 modifiers, quint16 virtualKey) {
    if (!host_ || registrations_.count(id))
        return false;
    // Only the four modifier bits count: 0x12 and 0x02 with the same key are one combination.
    const auto combo = std::make_pair(quint16(modifiers & 0x0F), virtualKey);
    if (takenCombinations().count(combo))
        return false;
    const QKeySequence seq = HotKeySequence(combo.first, virtualKey);
    if (seq.isEmpty())
        return false;
    auto *sc = new QShortcut(seq, host_.data());
    sc->setContext(Qt::ApplicationShortcut);
    sc->setAutoRepeat(true);
    // With this object as context the connection ends when it is destroyed. OnHotKey is tested at
    // the press, so it may be set after the registration.
    QObject::connect(sc, &QShortcut::activated, this, [this, id, combo] {
        if (OnHotKey)
            OnHotKey(id, combo.first, combo.second);
    });
    registrations_.emplace(id, Registration{combo.first, virtualKey, sc});
    takenCombinations().insert(combo);
    return true;
}

bool HotKeyWindow::UnregisterHotKey(int id) {
    auto it = registrations_.find(id);
    if (it == registrations_.end())
        return false;
    // The combination is read from the entry, so this has to come before the entry is erased.
    takenCombinations().erase({it->second.modifiers, it->second.virtualKey});
    delete it->second.shortcut.data(); // null when the host went first and took it along
    registrations_.erase(it);
    return true;
}

} // namespace kvplatform
