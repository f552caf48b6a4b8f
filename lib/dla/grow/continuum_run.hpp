// continuum_run: one off-lattice `dla grow --space continuum` run, grown a
// chunk of particles at a time so that a caller can show progress, write
// checkpoints and stop at a signal between chunks; its checkpoint; and its
// result files (positions.csv with real coordinates, run.json).
//
// A run is its parameters, its particles and its random state between two
// particles (no walker is in flight then), so the checkpoint holds exactly
// those and a resumed run goes on with the bits of one never stopped.
//
// Checkpoint layout, little-endian throughout:
//   "DLACONTC"              8 bytes, the file's kind
//   u32 format version      continuum_checkpoint_version
//   u64 file length         every byte, the checksum included
//   u32 dim, u64 seed, u64 particles, u32 stick (float bits)   (dim: the kind's)
//   u32 n, n bytes          the start file as given ("" for the seed at 0)
//   u64 start count         the particles the run started from
//   u32 n, n bytes          toolkit version text
//   4 x u64                 random state words s0 ... s3
//   u64 count, count x dim x f64   the particles in joining order
//   u64 moves, u64 elapsed seconds (double bits)
//   u32 CRC-32 (zlib's crc32) of every byte before it
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/file/run_record.hpp"
#include "dla/space/kind_types.hpp"

namespace dla::grow {

inline constexpr std::uint32_t continuum_checkpoint_version = 1;
inline constexpr std::string_view continuum_checkpoint_kind = "DLACONTC";

struct continuum_parameters {
  space::kind kind = space::kind::continuum_2d;  // disks in the plane or balls in space
  std::uint64_t seed = 1;
  std::uint64_t particles = 5000;  // the start particles included
  float stick = 1.0f;
  std::string start{};  // the --start file as given; empty: one seed at the origin

  friend bool operator==(const continuum_parameters&, const continuum_parameters&) = default;
};

class continuum_run {
 public:
  // A new run from `start` (the seed at the origin when empty); the caller
  // has checked the parameters and the start particles.
  static continuum_run begin(const continuum_parameters& p,
                             const std::vector<std::array<double, 3>>& start);

  // The run a checkpoint's bytes were taken of, or why they cannot be used.
  static dla::expected<continuum_run> resume(std::string_view checkpoint_bytes,
                                             double* elapsed_seconds);

  // Up to `particles` more particles; whether the run goes on.
  bool advance(std::uint64_t particles);

  const continuum_parameters& params() const { return params_; }
  bool running() const { return particle_count() < params_.particles; }
  std::uint64_t particle_count() const;
  std::uint64_t start_count() const { return start_count_; }
  double max_radius() const;
  // Jumps, steps and returns of every walker so far.
  std::uint64_t moves() const;
  // The particles in joining order, z = 0 in 2D.
  std::vector<std::array<double, 3>> points() const;

  std::string checkpoint_bytes(const std::string& toolkit_version, double elapsed_seconds) const;

 private:
  // The system of each kind of the table off the lattice.
  using system_variant = typename space::variant_over_kinds<space::coordinate_type::real,
                                                            space::continuum_system_of>::type;
  continuum_run(continuum_parameters p, system_variant s, std::uint64_t start_count,
                std::uint64_t moves_before)
      : params_(std::move(p)),
        system_(std::move(s)),
        start_count_(start_count),
        moves_before_(moves_before) {}

  continuum_parameters params_;
  system_variant system_;
  std::uint64_t start_count_ = 1;
  std::uint64_t moves_before_ = 0;  // the moves of earlier sessions
};

// positions.csv's text: the kind's header ("x,y" or "x,y,z"), then one particle a line, every
// coordinate in the shortest form that reads back to the same double.
std::string continuum_positions_csv(const continuum_run& run);

// run.json's text, with the records of the other result files.
std::string continuum_run_json(const continuum_run& run, const std::string& toolkit_version,
                               double elapsed_seconds,
                               std::span<const dla::file::file_record> files);

}  // namespace dla::grow
