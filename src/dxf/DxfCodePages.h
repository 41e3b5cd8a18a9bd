#pragma once
// Code pages of DXF files before the UTF-8 versions.

#include <cstdint>
#include <string_view>

/// The characters of bytes 0x80-0xFF in the code page NAME ($DWGCODEPAGE, e.g. "ANSI_1251"),
/// 0 where the page has none. Unknown or empty names give ANSI_1252.
const std::uint16_t* DxfCodePage(std::string_view name);
