#include "service/open_url.h"

#include "base/json_writer.h"
#include "core/url_scope.h"

namespace bw {

Result<std::string> open_url(UrlOpener& opener, const std::string& url) {
  // The page's text goes to the system launcher: a file path or another
  // scheme could start any program, so only link schemes pass.
  if (!url_in_opener_scope(url)) return Error{"Not allowed to open url " + url};
  if (Status s = opener.open(url); !s) return s.error();
  return std::string(kJsonNull);
}

}  // namespace bw
