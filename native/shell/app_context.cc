/*
 * Builds the program's fixed configuration: one main window, the host settings, the package record
 * and the main window's resolved permissions. These are gathered with the caller's assets into one
 * AppContext.
 */
#include "shell/app_context.h"

#include "core/build_info.h"
#include "shell/global_scripts.h"

namespace bw {
namespace {

// 32 by 32 pixels of four bytes each, 4096 bytes in all, matching the Icon size given below.
constexpr std::uint8_t kWindowIcon[32 * 32 * 4] = {
#include "shell/window_icon.inc"
};

using build_info::kProductName;

WindowConfig main_window() {
  WindowConfig w;
  w.label = "main";
  w.start_page = "index.html";
  w.title = kProductName;
  w.width = 1200;
  w.height = 800;
  w.min_width = 820;
  w.min_height = 520;
  return w;
}

HostConfig host_config() {
  HostConfig c;
  c.identifier = build_info::kAppId;
  c.product_name = kProductName;
  c.version = build_info::kVersion;
  c.frontend_dist = "../src";
  c.windows.push_back(main_window());
  c.packaging.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                       "icons/icon.icns", "icons/icon.ico"};
  c.packaging.webview_install_mode = "download-bootstrapper";
  return c;
}

PackageInfo package_info() {
  // The version parts come from build_info separately from the version text used in host_config.
  SemVer version{build_info::kVersionMajor, build_info::kVersionMinor,
                 build_info::kVersionPatch};
  return {kProductName, version, "Brindlewick", std::string(kProductName) + " \u2014 desktop",
          "invoice"};
}

}  // namespace

AppContext build_app_context(AssetTable assets) {
  HostConfig config = host_config();
  PackageInfo package = package_info();
  Manifests manifests = build_manifests();
  // Permissions are resolved while manifests is still whole, before it is moved into the record.
  ResolvedPermissions permissions = resolve_grant(manifests, main_window_grant());
  // The empty optional is the app icon; the default window icon points into kWindowIcon.
  return AppContext{std::move(config),
                    std::move(package),
                    std::move(manifests),
                    std::move(permissions),
                    std::nullopt,
                    Icon{kWindowIcon, 32, 32},
                    assets,
                    global_scripts()};
}

}  // namespace bw
