// Replacing a file so that it always holds either all of its old bytes or all of the new ones:
// the new bytes go to a temporary file in the same folder, which is flushed to disk and then
// renamed over the old file. A crash or a full disk in the middle leaves the old file whole.
#pragma once

#include <string>
#include <string_view>

namespace tarn::settings {

// Writes `bytes` as the file `path`, creating its folder when missing. A symbolic link is
// followed and its target replaced; an existing file keeps its permissions, a new one is
// readable by its owner only. False when any step fails; the temporary file is then removed
// and the old file is untouched, and `reason` (when given) holds the system's reason.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                           std::string* reason = nullptr);

}  // namespace tarn::settings
