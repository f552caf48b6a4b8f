// PNG files of a raster, encoded by libpng: 8-bit RGB, no interlacing.
#pragma once

#include <filesystem>
#include <string>

#include "dla/error/expected.hpp"
#include "dla/image/render.hpp"

namespace dla::image {

// The PNG file's bytes. Errors: an empty raster, one whose byte count does not
// match its size, libpng's own refusals (its message is kept).
dla::expected<std::string> encode_png(const raster& image);

// encode_png, then the bytes written whole or not at all (dla::file).
dla::expected<void> write_png(const std::filesystem::path& path, const raster& image);

}  // namespace dla::image
