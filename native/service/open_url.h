// Handing a link to the system's default handler.
#pragma once

#include <string>

#include "base/result.h"
#include "core/platform.h"

namespace bw {

// Opens `url` through `opener` when it lies in the opener's address scope
// (mailto:, tel:, http://, https://); refuses anything else unopened.
// Answers null or the error text.
Result<std::string> open_url(UrlOpener& opener, const std::string& url);

}  // namespace bw
