// tarnview-cli decode: not built yet.
#include "tools/cli/commands.h"

namespace tarn::cli {

int RunDecode(Args&) { return Fail("the decode command is not built yet"); }

}  // namespace tarn::cli
