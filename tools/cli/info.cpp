// tarnview-cli info: not built yet.
#include "tools/cli/commands.h"

namespace tarn::cli {

int RunInfo(Args&) { return Fail("the info command is not built yet"); }

}  // namespace tarn::cli
