/*
 * Each reader tests that the value exists, then its stored type, and only then reads it, so
 * callers can preset defaults in the variables, and a number stored where text is expected is
 * skipped rather than converted.
 */
#include "base/KVRegValues.h"

using namespace kvplatform;

void ReadRegBool(const TKVRegistry &reg, const char *name, bool &value) {
    const QString n = QString::fromLatin1(name);
    if (reg.ValueExists(n) && reg.GetDataType(n) == TRegDataType::DWord)
        value = reg.ReadBool(n);
}

void ReadRegInt(const TKVRegistry &reg, const char *name, int32_t &value) {
    const QString n = QString::fromLatin1(name);
    if (reg.ValueExists(n) && reg.GetDataType(n) == TRegDataType::DWord)
        value = reg.ReadInteger(n);
}

void ReadRegText(const TKVRegistry &reg, const char *name, QString &value) {
    const QString n = QString::fromLatin1(name);
    if (reg.ValueExists(n) && reg.GetDataType(n) == TRegDataType::String)
        value = reg.ReadString(n);
}
