// tarnview-cli units and security: not built yet.
#include "tools/cli/commands.h"

namespace tarn::cli {

int RunUnits(Args&) { return Fail("the units command is not built yet"); }
int RunSecurity(Args&) { return Fail("the security command is not built yet"); }

}  // namespace tarn::cli
