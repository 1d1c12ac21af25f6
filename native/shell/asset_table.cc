/*
 * Serves the compiled-in interface files. request_path first reduces a request address to a path.
 * lookup_asset then percent-decodes that path, repairs invalid UTF-8 and normalises separators
 * into a key, and tries up to four keys in order. AssetTable::get finds the entry and
 * Brotli-decompresses it on every call, with nothing cached.
 */
#include "shell/asset_table.h"

#include <brotli/decode.h>
#include <glib.h>

namespace bw {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" becomes its byte; a "%" not followed by two hex digits stays.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the '%'. For "%6A", hi is 6 and lo is 10, giving the byte 6 * 16
    // + 10 = 106.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Invalid UTF-8 sequences become U+FFFD.
std::string make_valid_utf8(std::string_view bytes) {
  gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

// "/" in front, parts split on "/" and "\", empty and "." parts dropped.
std::string candidate_key(std::string_view candidate) {
  std::string key;
  size_t start = 0;
  // The <= lets the text after the last separator, or an empty input, form a final part. For
  // "./db.js" the parts are "." and "db.js", giving "/db.js".
  while (start <= candidate.size()) {
    size_t end = candidate.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = candidate.size();
    std::string_view part = candidate.substr(start, end - start);
    if (!part.empty() && part != ".") {
      key += '/';
      key += part;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

std::string_view mime_for_extension(std::string_view path) {
  // The extension is whatever follows the last dot and is matched case-sensitively. No dot, or an
  // unlisted extension, gives application/octet-stream.
  size_t dot = path.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? "" : path.substr(dot + 1);
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"html", "text/html"},        {"htm", "text/html"},
      {"css", "text/css"},          {"js", "text/javascript"},
      {"mjs", "text/javascript"},   {"json", "application/json"},
      {"svg", "image/svg+xml"},     {"png", "image/png"},
      {"ico", "image/x-icon"},      {"txt", "text/plain"},
  };
  for (auto [known, type] : kTypes) {
    if (ext == known) return type;
  }
  return "application/octet-stream";
}

}  // namespace

std::optional<std::string> AssetTable::get(std::string_view key) const {
  // Linear scan, where the first entry with the key decides, even when its stream then fails to
  // decode.
  for (const AssetEntry& entry : files_) {
    if (entry.key != key) continue;
    // The buffer starts at the compressed size and, whenever it is full, grows to twice its size
    // plus 64, so 10 bytes become 84, then 232. The +64 lets an empty start grow.
    std::string out(entry.brotli.size(), '\0');
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (state == nullptr) return std::nullopt;
    size_t in_left = entry.brotli.size();
    const uint8_t* in = entry.brotli.data();
    size_t written = 0;
    BrotliDecoderResult result;
    do {
      if (written == out.size()) out.resize(out.size() * 2 + 64);
      size_t out_left = out.size() - written;
      uint8_t* next = reinterpret_cast<uint8_t*>(out.data()) + written;
      result = BrotliDecoderDecompressStream(state, &in_left, &in, &out_left, &next, nullptr);
      written = out.size() - out_left;
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    BrotliDecoderDestroyInstance(state);
    // Anything short of full success, or input left over after the stream ends, counts as a failed
    // decode.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || in_left != 0) return std::nullopt;
    out.resize(written);
    return out;
  }
  return std::nullopt;
}

std::vector<std::string_view> AssetTable::hashes_for(std::string_view page) const {
  std::vector<std::string_view> out;
  for (const PageHashes& entry : page_hashes_) {
    if (entry.page == page) out.insert(out.end(), entry.hashes.begin(), entry.hashes.end());
  }
  // The global script hashes come last and are added for every page, including a page with no
  // entry of its own.
  out.insert(out.end(), script_hashes_.begin(), script_hashes_.end());
  return out;
}

std::optional<Asset> lookup_asset(const AssetTable& table, std::string_view path) {
  // Only one trailing slash is cut, so "/styles.css/" asks for styles.css.
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = make_valid_utf8(percent_decode(path));
  // An empty path means the start page. One leading slash is dropped here, and candidate_key drops
  // any further empty parts.
  if (decoded.empty()) {
    decoded = "index.html";
  } else if (decoded.front() == '/') {
    decoded.erase(0, 1);
  }
  const std::string candidates[] = {decoded, decoded + ".html", decoded + "/index.html",
                                    "index.html"};
  for (const std::string& candidate : candidates) {
    std::string key = candidate_key(candidate);
    std::optional<std::string> bytes = table.get(key);
    if (!bytes) continue;
    Asset asset;
    // Only .html files are repaired to valid UTF-8; other files are served byte for byte.
    bool is_html = key.ends_with(".html");
    asset.bytes = is_html ? make_valid_utf8(*bytes) : std::move(*bytes);
    // A fallback candidate is always a page, whatever the request's extension.
    asset.mime_type = &candidate == &candidates[0] ? mime_for_extension(decoded) : "text/html";
    return asset;
  }
  return std::nullopt;
}

std::string request_path(std::string_view uri, std::string_view origin) {
  uri = uri.substr(0, uri.find_first_of("?#"));
  // The rest must be empty or begin with '/', so a host name that merely starts with the origin's
  // yields the empty path.
  if (!uri.starts_with(origin)) return "";
  std::string_view rest = uri.substr(origin.size());
  if (!rest.empty() && rest.front() != '/') return "";
  return std::string(rest);
}

}  // namespace bw
