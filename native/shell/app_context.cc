#include "shell/app_context.h"

#include <charconv>

#include "shell/global_scripts.h"

namespace bw {
namespace {

constexpr std::uint8_t kWindowIcon[32 * 32 * 4] = {
#include "shell/window_icon.inc"
};

constexpr const char* kProductName = "Brindlewick Invoice";
constexpr std::string_view kVersion = "0.1.0";

// "MAJOR.MINOR.PATCH"; the text is kVersion, so it is well formed.
SemVer parse_version(std::string_view text) {
  SemVer v;
  int* parts[] = {&v.major, &v.minor, &v.patch};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int* part : parts) {
    p = std::from_chars(p, end, *part).ptr;
    if (p != end) ++p;  // the dot
  }
  return v;
}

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
  c.identifier = "com.brindlewick.invoice";
  c.product_name = kProductName;
  c.version = kVersion;
  c.frontend_dist = "../src";
  c.windows.push_back(main_window());
  c.packaging.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                       "icons/icon.icns", "icons/icon.ico"};
  c.packaging.webview_install_mode = "download-bootstrapper";
  return c;
}

PackageInfo package_info() {
  return {kProductName, parse_version(kVersion), "Brindlewick",
          "Brindlewick Invoice \u2014 desktop", "invoice"};
}

}  // namespace

AppContext build_app_context(AssetTable assets) {
  HostConfig config = host_config();
  PackageInfo package = package_info();
  Manifests manifests = build_manifests();
  ResolvedPermissions permissions = resolve_grant(manifests, main_window_grant());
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
