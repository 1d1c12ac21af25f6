// Test support shared by every folder's tests: a fresh temporary folder and
// reading a whole file. Header-only, as only test programs include it.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace bw::testing {

// Makes a fresh folder PREFIX-XXXXXX under $TMPDIR (/tmp when unset) and
// returns its path; throws std::system_error when it cannot.
inline std::filesystem::path make_temp_dir(const std::string& prefix) {
  const char* root = std::getenv("TMPDIR");
  std::filesystem::path base = root != nullptr && *root != '\0' ? root : "/tmp";
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  return pattern;
}

// The file's bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace bw::testing
