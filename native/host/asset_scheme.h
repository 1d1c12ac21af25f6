// Serves the embedded interface files under the program's own scheme.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/asset_table.h"

namespace bw {

// Registers kScheme on `context`. Each request is resolved and decompressed
// on GLib's worker threads and answered on the event-loop thread. `assets`
// refers to constant data only, so the handler keeps its own copy.
void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets);

}  // namespace bw
