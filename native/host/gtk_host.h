// The desktop host over GTK 3 and WebKitGTK 4.1.
#pragma once

#include "shell/host.h"

namespace bw {

// Builds hosts that open their windows on the default GDK display. Under
// automation (WEBKIT_INSPECTOR_SERVER set by WebKitWebDriver) the view is
// offered to the automation session. A failed start-up is told in a modal
// error box on that display, under automation too.
HostBackend& gtk_host_backend();

}  // namespace bw
