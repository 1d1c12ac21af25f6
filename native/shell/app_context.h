// The whole built-in configuration of the program as one record.
//
// Built once by build_app_context on the context thread, then moved to the
// host, which owns it for the rest of the run; nothing in it changes. Large
// constant data (icon pixels, scripts, the embedded files) is referenced in
// place, not copied. Fields marked "read by no code" are carried because
// the configuration has them; this host does nothing with them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/asset_table.h"
#include "shell/permissions.h"

namespace bw {

struct SemVer {
  int major = 0, minor = 0, patch = 0;
};

struct PackageInfo {
  std::string product_name;
  SemVer version;
  std::string authors;       // read by no code
  std::string description;   // read by no code
  std::string package_name;  // read by no code
};

struct WindowConfig {
  std::string label;
  std::string start_page;  // a path of the embedded files
  bool create_at_startup = true;
  std::string title;
  int width = 0, height = 0;          // initial inner size, logical pixels
  int min_width = 0, min_height = 0;  // minimum inner size
  bool centered = false;
  bool resizable = true, closable = true;
  bool maximizable = true, minimizable = true;  // read by no code
  bool decorations = true;
  bool shadow = true;  // read by no code
  bool visible = true, focused = true;
  bool fullscreen = false, maximized = false;
  bool always_on_top = false, skip_taskbar = false;
  bool transparent = false;   // read by no code
  bool file_drop = true;      // read by no code
  bool zoom_hotkeys = false;  // read by no code
  bool scripts_enabled = true;
  bool secure_scheme = false;  // read by no code
};

struct SecurityConfig {
  std::optional<std::string> csp;  // none: pages are served without a policy
  bool freeze_prototype = false;              // read by no code
  bool local_file_protocol = false;           // read by no code
  std::vector<std::string> local_file_paths;  // read by no code
  bool isolation_frame = false;               // read by no code
  std::vector<std::string> capabilities;      // read by no code
};

struct PackagingConfig {
  bool active = true;                // read by no code
  std::vector<std::string> icons;    // read by no code
  std::string webview_install_mode;  // how an installer gets the web engine; read by no code
  bool webview_install_silent = true;  // read by no code
};

struct HostConfig {
  std::string identifier;
  std::string product_name;
  std::string version;
  std::string frontend_dist;  // relative to the native program's folder; read by no code
  std::vector<WindowConfig> windows;
  bool global_scripts = true;
  SecurityConfig security;
  PackagingConfig packaging;
  std::map<std::string, std::string> plugin_settings;  // plugin -> JSON text; read by no code
};

// 8-bit RGBA, rows top to bottom.
struct Icon {
  std::span<const std::uint8_t> rgba;
  int width = 0, height = 0;
};

struct AppContext {
  HostConfig config;
  PackageInfo package;
  Manifests manifests;  // read by no code: the permissions are resolved from it
  ResolvedPermissions permissions;
  std::optional<Icon> app_icon;  // read by no code
  Icon default_window_icon;
  AssetTable assets;
  std::span<const std::string_view> global_scripts;
};

// Assembles the configuration around `assets`. Reads nothing from outside.
AppContext build_app_context(AssetTable assets);

}  // namespace bw
