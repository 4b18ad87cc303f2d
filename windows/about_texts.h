#pragma once
// The texts of the About window: the maker, where to reach it, the rights lines. UTF-8.

#include <array>
#include <string_view>

namespace about {

// The web page address as the window shows it, and as the link opens it.
inline constexpr std::string_view kShownWebAddress = "www.quillmere.example/kinfolio";
inline constexpr std::string_view kOpenedWebAddress = "https://www.quillmere.example/kinfolio";
// Shown and written to by the support link.
inline constexpr std::string_view kSupportAddress = "support@quillmere.example";
// The maker's rights line.
inline constexpr std::string_view kRightsLine = "\xC2\xA9 2026 Quillmere Software";
// The iPod maker's rights line and its trademark notice for the iPod name and logo.
inline constexpr std::string_view kIpodMakerRights =
    "\xC2\xA9 2026 Apple Inc. All rights reserved.";
inline constexpr std::array<std::string_view, 3> kTrademarkNotice{
    "iPod and the iPod logo are trademarks of Apple Inc.,",
    "registered in the U.S. and other countries. Kinfolio",
    "is not made, sponsored or endorsed by Apple Inc.",
};

} // namespace about
