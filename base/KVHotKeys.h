#pragma once
// Hot keys of a program window. A combination is a Windows virtual-key code
// with the registration modifiers (1 Alt, 2 Ctrl, 4 Shift, 8 Windows key).
// Registrations are application-scoped shortcuts on the owning window: they
// fire while any window of the program is active, and never take the keys
// from other programs (a system-wide grab would).

#include <QKeySequence>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

namespace kvplatform {

inline constexpr quint16 kModAlt = 1;
inline constexpr quint16 kModControl = 2;
inline constexpr quint16 kModShift = 4;
inline constexpr quint16 kModWin = 8;

// The key sequence of a combination; an empty sequence when the virtual key
// has no counterpart here.
QKeySequence HotKeySequence(quint16 modifiers, quint16 virtualKey);

// The name a keyboard gives a virtual key ("Home", "Num 5", "F4", "A"),
// in the keyboard layout of `layout` (German and English layouts are known;
// others use the English names). Empty for a key without a name.
QString VirtualKeyName(quint16 virtualKey, QLocale::Language layout);
// The language of the keyboard layout in use.
QLocale::Language KeyboardLayoutLanguage();

// The program's atom table: one number per name, counted references.
quint16 GlobalAddAtom(const QString &name);
void GlobalDeleteAtom(quint16 atom);

// The window that hot keys are registered on: it holds one shortcut per
// registered identifier, parented to its host window.
class HotKeyWindow : public QObject {
public:
    explicit HotKeyWindow(QWidget *host);
    ~HotKeyWindow() override;

    // False when the combination is registered already (by any window of the
    // program), when the identifier is in use on this window, or when the key
    // has no counterpart.
    bool RegisterHotKey(int id, quint16 modifiers, quint16 virtualKey);
    // False when no registration with this identifier exists.
    bool UnregisterHotKey(int id);

    // A press of a registered combination: identifier, modifiers, key.
    std::function<void(int id, quint16 modifiers, quint16 virtualKey)> OnHotKey;

private:
    struct Registration {
        quint16 modifiers;
        quint16 virtualKey;
        QPointer<QObject> shortcut;
    };
    QPointer<QWidget> host_;
    std::map<int, Registration> registrations_;
};

} // namespace kvplatform
