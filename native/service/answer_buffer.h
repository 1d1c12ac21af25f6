// Growing the long answers (invoice list, CSV export) that reach tens of
// MiB. Touching that much fresh memory costs more than writing the text, so
// a large buffer is reserved in one big step of address space and asks for
// transparent huge pages: its first touches then fault once per 2 MiB
// instead of once per 4 KiB.
#pragma once

#include <cstddef>
#include <string>

namespace bw {

// Makes room for at least `more` further bytes at the end of `out`,
// keeping its content. Small buffers grow by a factor of eight; one that
// outgrows 1 MiB moves to a block of about 64 MiB, and a large one at
// least doubles. Capacity not yet written to costs no memory.
void reserve_more(std::string& out, size_t more);

}  // namespace bw
