#pragma once
// A page of the probe program's wizard notebooks: a bold title above the
// page's own controls (shared with the wizards in views/).

#include "views/KVWizardPage.h"

namespace Probe {

using ::AddWizardPage;

} // namespace Probe
