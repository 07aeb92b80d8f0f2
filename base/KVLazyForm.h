#pragma once
// A dialog of a window made when it is first used rather than with the
// window: most dialogs of a main window are never opened in a run, and
// building them all before the window is painted is most of a program's
// start. The holder reads like the pointer it replaces (Dlg->Execute()),
// makes the dialog through its maker on the first such use, and puts the
// new dialog into the current language, as the language pass at start
// would have done with a dialog made up front.

#include "base/KVLocalization.h"

#include <QPointer>

#include <functional>
#include <utility>

template <typename T> class TKVLazyForm {
public:
    TKVLazyForm() = default;
    explicit TKVLazyForm(std::function<T *()> aMake) : fMake(std::move(aMake)) {}
    TKVLazyForm(const TKVLazyForm &) = delete;
    TKVLazyForm &operator=(const TKVLazyForm &) = delete;

    // The maker: returns a new dialog with its owner as parent, wired to
    // its owner's handlers.
    void SetMaker(std::function<T *()> aMake) { fMake = std::move(aMake); }

    // The dialog, made now when it does not exist yet.
    T *get() const {
        if (!fForm && fMake) {
            fForm = fMake();
            TranslateForm(fForm);
        }
        return fForm.data();
    }
    T *operator->() const { return get(); }
    T &operator*() const { return *get(); }
    operator T *() const { return get(); }

    // The dialog when it has been made, else nullptr; makes nothing.
    T *IfMade() const { return fForm.data(); }

private:
    std::function<T *()> fMake;
    // Owned by its parent window, which may delete it first.
    mutable QPointer<T> fForm;
};
