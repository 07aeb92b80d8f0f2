#pragma once
// Reading optional registry values into a settings record, and saving one
// from a dialog's close.

#include "platform/KVRegistry.h"

#include <QString>
#include <cstdint>

// Read a value of the open key when it exists with the right type; else
// the variable keeps what it holds.
void ReadRegBool(const kvplatform::TKVRegistry &reg, const char *name, bool &value);
void ReadRegInt(const kvplatform::TKVRegistry &reg, const char *name, int32_t &value);
void ReadRegText(const kvplatform::TKVRegistry &reg, const char *name, QString &value);

// Runs a registry save; the refusal's text, empty when it went through.
// Dialogs save from their close, where no exception may cross the event loop.
template <class F> QString RegistryRefusal(F aSave) {
    try {
        aSave();
        return QString();
    } catch (const kvplatform::ERegistryException &e) {
        return QString::fromLocal8Bit(e.what());
    }
}
