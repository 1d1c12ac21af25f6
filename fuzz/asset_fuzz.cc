// libFuzzer target: arbitrary request addresses resolved against the
// embedded interface files, as the asset scheme resolves them.
//
// Input: the address of a request.
//
// Checked besides the sanitizers: every address is answered with one of the
// table's files (the start page at worst), with a type, and an address under
// another origin gets the start page.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "host/origin.h"
#include "shell/asset_table.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "contract broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bw::AssetTable table = bw::embedded_asset_table();
  static const std::string start_page = *table.get("/index.html");
  static const std::set<std::string> files = [] {
    std::set<std::string> all;
    for (const bw::AssetEntry& entry : table.list()) all.insert(*table.get(entry.key));
    return all;
  }();
  std::string_view uri(reinterpret_cast<const char*>(data), size);

  std::string path = bw::request_path(uri, bw::kOrigin);
  std::optional<bw::Asset> asset = bw::lookup_asset(table, path);
  if (!asset) fail("no file answered");
  if (asset->mime_type.empty()) fail("a file without a type");
  if (!files.count(asset->bytes)) fail("an answer that is none of the table's files");
  if (!uri.starts_with(bw::kOrigin) && asset->bytes != start_page) {
    fail("another origin served something but the start page");
  }
  return 0;
}
