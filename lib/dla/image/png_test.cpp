// PNG encoding: libpng's bytes decode to the same raster; bad rasters and
// unwritable paths are errors, never partial files.
#include "dla/image/png.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "dla/image/png_read.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Png, BytesDecodeToTheSameRaster) {
  dla::image::raster r;
  r.width = 5;
  r.height = 3;
  for (int i = 0; i < 5 * 3 * 3; ++i) r.rgb.push_back(static_cast<std::uint8_t>(i * 17));
  auto bytes = dla::image::encode_png(r);
  ASSERT_TRUE(bytes) << bytes.error().message;
  EXPECT_EQ(bytes->substr(0, 8), "\x89PNG\r\n\x1a\n");

  std::string tmpl = (fs::temp_directory_path() / "dla-png-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  std::ofstream(dir / "a.png", std::ios::binary) << *bytes;
  auto back = dla::image::testing::read_png((dir / "a.png").string());
  ASSERT_TRUE(back.ok) << back.message;
  EXPECT_EQ(back.width, 5u);
  EXPECT_EQ(back.height, 3u);
  EXPECT_EQ(back.rgb, r.rgb);

  // An unwritable path: an error naming it, and nothing left in the folder.
  auto failed = dla::image::write_png(dir / "missing" / "b.png", r);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().message.find("missing/b.png"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
  fs::remove_all(dir);
}

TEST(Png, RefusesRastersThatDoNotHoldTheirPixels) {
  dla::image::raster empty;
  EXPECT_FALSE(dla::image::encode_png(empty));
  dla::image::raster short_one;
  short_one.width = 2;
  short_one.height = 2;
  short_one.rgb.assign(11, 0);
  EXPECT_FALSE(dla::image::encode_png(short_one));
}

}  // namespace
