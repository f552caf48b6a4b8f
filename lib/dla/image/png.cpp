// PNG encoding through libpng's simplified API, which reports errors in the
// image record instead of through longjmp.
#include "dla/image/png.hpp"

#include <png.h>

#include <cstring>
#include <memory>

#include "dla/file/file.hpp"

namespace dla::image {

dla::expected<std::string> encode_png(const raster& image) {
  if (image.width == 0 || image.height == 0)
    return dla::unexpected(dla::error("cannot encode an empty image as PNG"));
  if (image.rgb.size() != std::size_t{image.width} * image.height * 3)
    return dla::unexpected(dla::error("cannot encode an image whose pixels do not fill its size"));

  png_image info;
  std::memset(&info, 0, sizeof info);
  info.version = PNG_IMAGE_VERSION;
  info.width = image.width;
  info.height = image.height;
  info.format = PNG_FORMAT_RGB;
  // Speed over the last few per cent of size: the rasters are large flat areas.
  info.flags = PNG_IMAGE_FLAG_FAST;

  // The bound is what the file takes uncompressed; the real file is a fraction
  // of it, so one pass into a buffer of that size never runs short. The
  // buffer is left uninitialised: only the pages the file fills are ever
  // touched, and the result is a copy of just those bytes.
  png_alloc_size_t bytes = PNG_IMAGE_PNG_SIZE_MAX(info);
  const auto buffer = std::make_unique_for_overwrite<char[]>(bytes);
  const int ok = png_image_write_to_memory(&info, buffer.get(), &bytes, 0, image.rgb.data(),
                                           static_cast<png_int_32>(image.width * 3), nullptr);
  if (!ok) {
    std::string why = info.message;
    png_image_free(&info);
    return dla::unexpected(dla::error("cannot encode PNG: " + why));
  }
  return std::string(buffer.get(), bytes);
}

dla::expected<void> write_png(const std::filesystem::path& path, const raster& image) {
  auto bytes = encode_png(image);
  if (!bytes) return dla::unexpected(std::move(bytes).error());
  return dla::file::write_whole_file(path, *bytes);
}

}  // namespace dla::image
