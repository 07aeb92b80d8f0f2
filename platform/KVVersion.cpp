/*
 * Compiles the LIMNORO_VERSION_TEXT literal into the suite's version string.
 */
#include "platform/KVVersion.h"
#include "platform/KVVersionInfo.h"

namespace kvplatform {
QString SuiteVersionText() { return QStringLiteral(LIMNORO_VERSION_TEXT); }
}
