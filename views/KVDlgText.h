#pragma once
// A text of a dialog shared by several programs, in German and English
// (UTF-8): each program's policy gives the dialog its own wording, and the
// dialog picks the pair's text of the current language when it is shown.

#include "base/KVLocalization.h"

#include <QString>

struct TKVDlgText {
    const char *German = "";
    const char *English = "";
    QString Text() const { return LangText(QString::fromUtf8(German), QString::fromUtf8(English)); }
    bool IsEmpty() const { return !German || !*German; }
};
