// TKVPadListItem's constructor and destructor live with the probe model's
// parameter and output sets; the records here need no code.
#include "base/KVPad.h"
