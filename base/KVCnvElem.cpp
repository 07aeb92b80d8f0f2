// TCnvElem is a plain record; nothing to define.
#include "base/KVCnvElem.h"
