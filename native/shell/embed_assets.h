// Build-time generation of the embedded interface table (bw_embed_assets).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

struct EmbeddedFile {
  std::string key;                  // "/" + path relative to the folder
  std::string brotli;               // quality 11, 22-bit window
  std::optional<std::string> hash;  // "'sha256-<base64>'" for .js files
};

// Every file under `dir` (folders skipped), in sorted path order. Throws
// std::runtime_error naming the file that could not be read or compressed.
std::vector<EmbeddedFile> embed_folder(const std::filesystem::path& dir);

// The source of embedded_assets.cc defining embedded_asset_table().
std::string asset_table_source(const std::vector<EmbeddedFile>& files);

// A complete Brotli stream of `bytes` (quality 11, 22-bit window). Throws
// std::runtime_error when the encoder fails.
std::string brotli_compress(std::string_view bytes);

// The content-security hash source of `bytes`: 53 characters.
std::string script_hash(std::string_view bytes);

}  // namespace bw
