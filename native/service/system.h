// The operating system's file and memory calls that the service needs.
//
// One implementation file per platform (system_posix.cc); everything
// above this header is portable.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace bw {

// Writes `bytes` to `path` with the outcome of a direct write (create or
// truncate, then write), but never leaves a half-written file in place of
// a complete one: links are followed; a target that may not be written is
// refused with the system's text; a single-linked regular file is
// replaced by a complete new file of the same owner, group and mode, and
// the folder is synced after the rename. Where that cannot be done the
// same (the temporary file cannot be made or given the owner, the target
// is not such a file or carries extended attributes), the target is
// written in place. A FIFO without a reader is refused, not waited for.
Status replace_file(const std::filesystem::path& path, std::string_view bytes);

// Creates the folder `path`, whose parent exists, readable by its owner
// alone. An existing folder is fine and keeps its mode.
Status make_private_folder(const std::filesystem::path& path);

// Asks that the pages of [begin, begin + length) be backed by huge pages
// when they are first touched; `collapse_huge_pages` asks for it at once
// for pages already touched. Hints only: no-ops where the system has no
// huge pages. Both ranges must be huge-page aligned.
void hint_huge_pages(void* begin, size_t length);
void collapse_huge_pages(void* begin, size_t length);

}  // namespace bw
