/*
 * Checks what build_app_context assembles: the fixed host configuration, its single window, the
 * package data, the manifest and permission counts, the drawn window icon and the two global
 * scripts. The first test passes the generated embedded table. The others pass an empty
 * AssetTable, so the icon and the scripts are checked with no interface files present.
 */
#include "shell/app_context.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/global_scripts.h"

namespace bw {
namespace {

TEST(AppContext, CarriesTheBuiltInConfiguration) {
  AppContext context = build_app_context(embedded_asset_table());
  const HostConfig& config = context.config;
  EXPECT_EQ(config.identifier, "com.brindlewick.invoice");
  EXPECT_EQ(config.product_name, "Brindlewick Invoice");
  EXPECT_EQ(config.version, "0.1.0");
  EXPECT_EQ(config.frontend_dist, "../src");
  EXPECT_TRUE(config.global_scripts);
  EXPECT_TRUE(config.plugin_settings.empty());
  EXPECT_FALSE(config.security.csp);
  EXPECT_TRUE(config.security.capabilities.empty());
  EXPECT_EQ(config.packaging.icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                      "icons/128x128@2x.png", "icons/icon.icns",
                                      "icons/icon.ico"}));

  // ASSERT rather than EXPECT, because the lines after it index windows[0].
  ASSERT_EQ(config.windows.size(), 1u);
  const WindowConfig& w = config.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.start_page, "index.html");
  EXPECT_EQ(w.title, "Brindlewick Invoice");
  EXPECT_EQ(std::pair(w.width, w.height), std::pair(1200, 800));
  EXPECT_EQ(std::pair(w.min_width, w.min_height), std::pair(820, 520));
  EXPECT_TRUE(w.create_at_startup && w.resizable && w.maximizable && w.decorations);
  EXPECT_FALSE(w.centered || w.fullscreen || w.maximized || w.always_on_top);

  EXPECT_EQ(context.package.product_name, "Brindlewick Invoice");
  EXPECT_EQ(context.package.description, "Brindlewick Invoice \xE2\x80\x94 desktop");
  // size() counts bytes, so the three escaped bytes give 20 + 3 + 8 = 31.
  EXPECT_EQ(context.package.description.size(), 31u);
  EXPECT_EQ(context.package.package_name, "invoice");
  EXPECT_EQ(context.package.version.minor, 1);
  // Together with minor being 1, this matches the 0.1.0 of config.version, provided major and
  // patch are not negative.
  EXPECT_EQ(context.package.version.major + context.package.version.patch, 0);

  EXPECT_EQ(context.manifests.size(), 11u);
  EXPECT_EQ(context.permissions.allowed.size(), 94u);
  // The context keeps the table it was given: its list has as many entries as a fresh embedded
  // table.
  EXPECT_EQ(context.assets.list().size(), embedded_asset_table().list().size());
  EXPECT_FALSE(context.app_icon);
}

TEST(AppContext, WindowIconIsTheRoundedBlueSquare) {
  const Icon& icon = build_app_context(AssetTable({}, {})).default_window_icon;
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // Each pixel is four bytes in rows of 32, so pixel(3, 16) starts at (16 * 32 + 3) * 4 = 2060.
  // The 4096-byte size asserted above keeps every such span in range.
  auto pixel = [&](int x, int y) { return icon.rgba.subspan((y * 32 + x) * 4, 4); };
  EXPECT_EQ(pixel(0, 0)[3], 0);    // transparent corners
  EXPECT_EQ(pixel(31, 31)[3], 0);
  const std::uint8_t blue[] = {0x17, 0x68, 0xFF, 0xFF};
  EXPECT_TRUE(std::equal(blue, blue + 4, pixel(3, 16).begin()));   // the square's edge
  const std::uint8_t white[] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(std::equal(white, white + 4, pixel(16, 24).begin()));  // the sheet
}

TEST(GlobalScripts, BridgeFirstThenOpener) {
  std::span<const std::string_view> scripts = build_app_context(AssetTable({}, {})).global_scripts;
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_NE(scripts[0].find("'__BRIDGE__'"), std::string_view::npos);
  EXPECT_NE(scripts[0].find("messageHandlers." + std::string(kBridgeHandler)),
            std::string_view::npos);
  EXPECT_NE(scripts[1].find("'opener'"), std::string_view::npos);
  EXPECT_NE(scripts[1].find("/^(mailto|tel|http|https):/"), std::string_view::npos);
  // Both scripts must be a parenthesised function expression.
  for (std::string_view script : scripts) {
    EXPECT_TRUE(script.starts_with("(function ("));
    EXPECT_TRUE(script.ends_with("})"));
  }
}

}  // namespace
}  // namespace bw
