// tarnview-cli snapshot: not built yet.
#include "tools/cli/commands.h"

namespace tarn::cli {

int RunSnapshot(Args&) { return Fail("the snapshot command is not built yet"); }

}  // namespace tarn::cli
