#include "viewer/viewer.h"

// Weak stand-ins so that the key loop links while these keys' operations are
// still being written; the real definitions replace them.

