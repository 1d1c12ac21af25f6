// Brindlewick Invoice: the desktop program.
#include "host/gtk_host.h"
#include "shell/run.h"

int main() { return bw::run(bw::gtk_host_backend()); }
