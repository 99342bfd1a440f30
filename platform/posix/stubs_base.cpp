// Placeholder definitions until the host implements these calls.
#include "platform/test_hooks.h"

namespace platform_test {
void SetKeyDown(int, bool) {}
}
