// The interface files compiled into the program, and how a request of the
// window finds one of them.
//
// An AssetTable only refers to constant data (the generated table in
// embedded_assets.cc, or a test's arrays); that data must outlive it.
// Everything here is read-only and safe to use from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

struct AssetEntry {
  std::string_view key;                  // "/index.html"
  std::span<const std::uint8_t> brotli;  // a complete Brotli stream
};

struct PageHashes {
  std::string_view page;  // a page's key
  std::span<const std::string_view> hashes;
};

class AssetTable {
 public:
  AssetTable(std::span<const AssetEntry> files,
             std::span<const std::string_view> script_hashes,
             std::span<const PageHashes> page_hashes = {})
      : files_(files), script_hashes_(script_hashes), page_hashes_(page_hashes) {}

  // Called once by the host right after the window exists; the embedded
  // table needs no set-up.
  void setup() const {}

  // The decompressed bytes of `key`; nullopt when the key is unknown or its
  // stream does not decode.
  std::optional<std::string> get(std::string_view key) const;

  // Every entry in table order, still compressed.
  std::span<const AssetEntry> list() const { return files_; }

  // The page's own hashes (none in this program), then the global script
  // hashes ("'sha256-<base64>'").
  std::vector<std::string_view> hashes_for(std::string_view page) const;

 private:
  std::span<const AssetEntry> files_;
  std::span<const std::string_view> script_hashes_;
  std::span<const PageHashes> page_hashes_;
};

// The table generated from src/ at build time (embedded_assets.cc).
AssetTable embedded_asset_table();

struct Asset {
  std::string bytes;
  std::string mime_type;
  std::optional<std::string> csp;  // a policy header; never set here
};

// Resolves one requested path ("/", "/styles.css/", "/db%2Ejs") to a file:
// the path itself, then path + ".html", path + "/index.html", "index.html".
// nullopt only when not even index.html is in the table.
std::optional<Asset> lookup_asset(const AssetTable& table, std::string_view path);

// The path part of a request's address: cut at the first "?" or "#", and
// the rest after `origin` ("scheme://host"). An address under any other
// origin gives the empty path, which serves the start page.
std::string request_path(std::string_view uri, std::string_view origin);

}  // namespace bw
