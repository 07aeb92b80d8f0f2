#pragma once
// Version text of the suite's own programs, generated from the one project version.
#include <QString>

namespace kvplatform {
// "major.minor.patch" of the running suite.
QString SuiteVersionText();
}
