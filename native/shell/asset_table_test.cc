/*
 * Tests the generated table against the files in BW_UI_DIR, the hash helper against fixed digests,
 * and lookup_asset and request_path against tables of example paths. Small hand-made tables cover
 * broken streams, invalid UTF-8 in a page and a table with no page at all.
 */
#include "shell/asset_table.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/embed_assets.h"

namespace bw {
namespace {

std::string read_ui_file(const std::string& key) {
  std::ifstream in(std::string(BW_UI_DIR) + key, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(EmbeddedAssets, HoldsEverySourceFileByteForByte) {
  AssetTable table = embedded_asset_table();
  std::vector<std::string> keys;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(BW_UI_DIR)) {
    if (entry.is_directory()) continue;
    // Keys are built the way the table builds them: "/" plus the forward-slash relative path. They
    // are sorted so they can be compared with the table position by position.
    keys.push_back("/" + entry.path().lexically_relative(BW_UI_DIR).generic_string());
  }
  std::sort(keys.begin(), keys.end());
  ASSERT_EQ(table.list().size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(table.list()[i].key, keys[i]);
    std::optional<std::string> bytes = table.get(keys[i]);
    ASSERT_TRUE(bytes) << keys[i];
    EXPECT_EQ(*bytes, read_ui_file(keys[i])) << keys[i];
  }
  // The four files the interface loads are named explicitly, so the test also fails when the
  // source folder loses one, not only when table and folder disagree.
  for (const char* key : {"/index.html", "/styles.css", "/db.js", "/app.js"}) {
    EXPECT_TRUE(table.get(key)) << key;
  }
}

TEST(EmbeddedAssets, StreamsDeclareA22BitWindow) {
  for (const AssetEntry& entry : embedded_asset_table().list()) {
    if (read_ui_file(std::string(entry.key)).empty()) continue;  // no window to declare
    ASSERT_FALSE(entry.brotli.empty());
    EXPECT_EQ(entry.brotli[0], 0x1B) << entry.key;
  }
}

TEST(EmbeddedAssets, ScriptHashesAreSha256OfTheScriptsInWalkOrder) {
  // Known digests, so the hash itself is checked, not only its form.
  EXPECT_EQ(script_hash(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(script_hash("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");

  std::vector<std::string_view> hashes = embedded_asset_table().hashes_for("/index.html");
  // Two hashes, app.js then db.js: the page has none of its own, and the order is that of the
  // sorted file walk.
  ASSERT_EQ(hashes.size(), 2u);
  EXPECT_EQ(hashes[0], script_hash(read_ui_file("/app.js")));
  EXPECT_EQ(hashes[1], script_hash(read_ui_file("/db.js")));
  // 53 = 8 for "'sha256-", plus 44 base64 characters for a 32-byte digest, plus the closing quote.
  for (std::string_view hash : hashes) EXPECT_EQ(hash.size(), 53u);
}

TEST(AssetTable, GetIsEmptyForUnknownKeysAndBrokenStreams) {
  // These bytes are not a complete stream, so get fails on this known key just as on an unknown
  // one.
  static constexpr std::uint8_t kBroken[] = {0x1B, 0xFF, 0x00, 0x12};
  static constexpr AssetEntry kFiles[] = {{"/broken.js", kBroken}};
  AssetTable table(kFiles, {});
  EXPECT_FALSE(table.get("/broken.js"));
  EXPECT_FALSE(table.get("/missing.js"));
}

struct LookupCase {
  const char* path;
  const char* key;  // whose bytes are served
  const char* mime;
};

TEST(LookupAsset, ResolvesRequestedPaths) {
  // The served bytes are compared by key, so each row names the file that should answer. "/index"
  // reaches index.html through the ".html" candidate. The last three rows fall back to index.html
  // and are text/html whatever their extension.
  const LookupCase cases[] = {
      {"", "/index.html", "text/html"},
      {"/", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/styles.css", "/styles.css", "text/css"},
      {"/styles.css/", "/styles.css", "text/css"},
      {"/db.js", "/db.js", "text/javascript"},
      {"/app.js", "/app.js", "text/javascript"},
      {"/%64%62%2E%6A%73", "/db.js", "text/javascript"},
      {"/./db.js", "/db.js", "text/javascript"},
      {"\\db.js", "/db.js", "text/javascript"},
      {"/index", "/index.html", "text/html"},
      {"/nothing/here", "/index.html", "text/html"},
      {"/missing.js", "/index.html", "text/html"},
      {"/%FF%FE.css", "/index.html", "text/html"},
  };
  AssetTable table = embedded_asset_table();
  for (const LookupCase& c : cases) {
    std::optional<Asset> asset = lookup_asset(table, c.path);
    ASSERT_TRUE(asset) << c.path;
    EXPECT_EQ(asset->bytes, *table.get(c.key)) << c.path;
    EXPECT_EQ(asset->mime_type, c.mime) << c.path;
    EXPECT_FALSE(asset->csp) << c.path;
  }
}

TEST(LookupAsset, ServesPagesAsValidUtf8AndFailsWithoutAnyPage) {
  // The string is static so it outlives the span into its data that the table keeps.
  static const std::string kBadPage = brotli_compress("a\xFF" "b");
  const AssetEntry files[] = {{"/index.html", {reinterpret_cast<const std::uint8_t*>(kBadPage.data()), kBadPage.size()}}};
  std::optional<Asset> page = lookup_asset(AssetTable(files, {}), "/");
  ASSERT_TRUE(page);
  // The invalid 0xFF byte becomes the three-byte replacement sequence, while a and b are kept.
  EXPECT_EQ(page->bytes, "a\xEF\xBF\xBD" "b");

  // With no index.html to fall back on, the lookup gives nullopt.
  EXPECT_FALSE(lookup_asset(AssetTable({}, {}), "/"));
}

TEST(RequestPath, CutsQueryFragmentAndOrigin) {
  constexpr std::string_view kOrigin = "brindlewick://localhost";
  const std::array<std::pair<const char*, const char*>, 7> cases = {{
      {"brindlewick://localhost/db.js?v=2", "/db.js"},
      {"brindlewick://localhost/db.js#top", "/db.js"},
      {"brindlewick://localhost/a?b#c", "/a"},
      {"brindlewick://localhost", ""},
      {"brindlewick://localhost.evil/db.js", ""},
      {"https://example.com/db.js", ""},
      {"brindlewick://localhost/styles.css/", "/styles.css/"},
  }};
  // The "localhost.evil" row starts with the origin text but is still refused, since what follows
  // is not '/'. A trailing slash is kept here and cut later by lookup_asset.
  for (auto [uri, path] : cases) EXPECT_EQ(request_path(uri, kOrigin), path) << uri;
}

}  // namespace
}  // namespace bw
