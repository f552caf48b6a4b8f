// Reading PNG files back in tests (libpng's simplified API): the picture as
// 8-bit RGB, the top row first. Test support only; the libraries never read
// PNG.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dla::image::testing {

struct decoded_png {
  bool ok = false;
  std::string message;  // libpng's reason when !ok
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;

  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
    return rgb.data() + (std::size_t{y} * width + x) * 3;
  }
};

inline decoded_png read_png(const std::string& path) {
  decoded_png out;
  png_image info;
  std::memset(&info, 0, sizeof info);
  info.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&info, path.c_str())) {
    out.message = info.message;
    return out;
  }
  info.format = PNG_FORMAT_RGB;
  out.width = info.width;
  out.height = info.height;
  out.rgb.resize(PNG_IMAGE_SIZE(info));
  if (!png_image_finish_read(&info, nullptr, out.rgb.data(), 0, nullptr)) {
    out.message = info.message;
    png_image_free(&info);
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace dla::image::testing
