// Point clouds of an aggregate as binary little-endian PLY, the format
// ParaView, MeshLab, Blender and CloudCompare all read.
//
// One vertex per particle, in join order, with the standard header:
//   element vertex N
//   property float x, y, z     the lattice site (exact up to |2^24|; z = 0 on
//                              the square lattice)
//   property uint order        join order, 0 = seed
//   property uchar red, green, blue   order_colour(order, N) (colour.hpp): the
//                              raster's colour without its depth shading and
//                              seed marker, which belong to one view
#pragma once

#include <array>
#include <filesystem>
#include <span>
#include <string>

#include "dla/error/expected.hpp"
#include "dla/image/point.hpp"

namespace dla::image {

// The PLY file's bytes, the particles lying in a space of `kind` (z written
// only with a third coordinate); errors: more than 2^32 - 1 particles.
dla::expected<std::string> encode_ply(std::span<const point> particles, space::kind kind);
// The same for centres with real coordinates (an off-lattice aggregate; z = 0
// in 2D), each written as the nearest float.
dla::expected<std::string> encode_ply(std::span<const std::array<double, 3>> centres);
dla::expected<void> write_ply(const std::filesystem::path& path,
                              std::span<const std::array<double, 3>> centres);

// encode_ply, then the bytes written whole or not at all (dla::file).
dla::expected<void> write_ply(const std::filesystem::path& path, std::span<const point> particles,
                              space::kind kind);

}  // namespace dla::image
