// DLASystem: the aggregation engine, written once for every lattice. It grows
// one aggregate from a seed particle at the origin: walkers are released one at
// a time on the circle (sphere) of the add radius, take one lattice step per
// call of `update`, are discarded beyond the kill radius and join the
// aggregate when a contact draw next to it succeeds.
//
// The engine is generic over four roles: R, the random source; P, the lattice
// position (LatticePosition); S, the occupancy storage (OccupancyStorage); W,
// the walk rule (WalkRule).
#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "csvrecord/csv_record.hpp"
#include "csvrecord/csv_record_writer.hpp"
#include "model/system/radius_rule.hpp"

namespace model {

// A lattice point: origin, distance from it, numbered directions with their
// neighbours, the release point of a new walker (drawn from an R), and the
// columns it is written as.
template <typename P, typename R>
concept LatticePosition = std::regular<P> &&
    requires(const P p, R& rng, float radius, std::uint32_t i) {
  { P::origin() } -> std::same_as<P>;
  { P::direction_count } -> std::convertible_to<std::uint32_t>;
  { p.squared_norm() } -> std::same_as<std::int32_t>;
  { p.distance() } -> std::same_as<float>;
  { p.neighbour(i) } -> std::same_as<P>;
  { P::spawn_point(radius, rng) } -> std::same_as<P>;
  requires csvrecord::CsvRecord<P>;
};

// Which cells of the lattice hold a particle. `cell_state` gives the cell's own
// flag (bit direction_count) and its neighbours' flags (bit i for direction i)
// in one read; `cell_state_inside` skips the window test for positions whose
// coordinates all lie within `interior_extent` of the origin.
template <typename S, typename P>
concept OccupancyStorage = requires(S& space, const S& view, const P p) {
  { view.in_window(p) } -> std::same_as<bool>;
  { view.index_of(p) } -> std::same_as<std::int64_t>;
  { view.is_occupied(p) } -> std::same_as<bool>;
  space.occupy(p);
  { view.cell_state(p) } -> std::unsigned_integral;
  { view.cell_state_inside(p) } -> std::unsigned_integral;
  { view.interior_extent() } -> std::convertible_to<std::int64_t>;
};

// The walker's next position, drawn from an R.
template <typename W, typename P, typename R>
concept WalkRule = requires(const W walker, const P p, R& rng) {
  { walker.step(p, rng) } -> std::same_as<P>;
};

// The failure of `export_data`: the I/O error of the CSV writer that stopped
// the export, the failure to create the file included.
struct ExportError {
  csvrecord::CsvError cause;

  // The underlying error's description, such as "No such file or directory
  // (os error 2, kind NotFound)".
  std::string describe() const { return cause.describe(); }
};

template <typename R, typename P, typename S, typename W>
requires LatticePosition<P, R> && OccupancyStorage<S, P> && WalkRule<W, P, R>
class DLASystem {
 public:
  // A new system with the seed particle at the origin. `space` must come in
  // with every cell free. No argument is range-checked.
  static DLASystem new_g(R rng, S space, std::uint64_t max_particles, float stick_probability) {
    return DLASystem(std::move(rng), std::move(space), max_particles, stick_probability);
  }

  DLASystem(DLASystem&&) noexcept = default;
  DLASystem& operator=(DLASystem&&) noexcept = default;

  // One step of the simulation: end the run, release a walker, or move the
  // walker in flight (discarding it beyond the kill radius, or letting it
  // stick next to the aggregate).
  void update() {
    if (!active_walker_) [[unlikely]] {
      release();
      return;
    }
    const P c = walker_.step(*active_walker_, rng_);
    const std::int32_t sum = c.squared_norm();
    // The kill test comes before any look at the cell.
    if (sum >= kill_threshold_) [[unlikely]] {
      active_walker_.reset();
      return;
    }
    // Below the threshold the walker and its neighbours lie inside the window
    // while the kill radius stays clear of the window's edge. (A negative,
    // wrapped sum compares as a huge unsigned one and takes the checked read.)
    decltype(space_.cell_state(c)) state;
    if (static_cast<std::uint32_t>(sum) < inside_limit_) [[likely]] {
      state = space_.cell_state_inside(c);
    } else {
      state = space_.cell_state(c);
    }
    if (state == 0) [[likely]] {
      *active_walker_ = c;
      return;
    }
    touch(c, state);
  }

  bool running() const { return running_; }

  // Writes the particles, in the order they joined, as a positions file: the
  // header of the position's field names, then one row per particle. The file
  // is created (or truncated) only now. On a failure the rest is not written;
  // what reached the file stays.
  std::optional<ExportError> export_data(const std::filesystem::path& path) const {
    auto created = csvrecord::CsvRecordWriter::create(path);
    if (auto* error = std::get_if<csvrecord::CsvError>(&created)) return ExportError{*error};
    auto& writer = std::get<csvrecord::CsvRecordWriter>(created);
    for (const P& particle : particles_) {
      if (auto error = writer.write_record(particle)) return ExportError{*error};
    }
    if (auto error = writer.flush()) return ExportError{*error};
    return std::nullopt;
  }

  const R& rng() const { return rng_; }
  const S& space() const { return space_; }
  std::uint64_t max_particles() const { return max_particles_; }
  const std::vector<P>& particles() const { return particles_; }
  float stick_probability() const { return stick_probability_; }
  float add_ratio() const { return radii_.add_ratio; }
  float add_radius() const { return radii_.add_radius; }
  float kill_ratio() const { return radii_.kill_ratio; }
  float kill_radius() const { return radii_.kill_radius; }
  float cluster_radius() const { return radii_.cluster_radius; }
  const std::optional<P>& active_walker() const { return active_walker_; }

 private:
  DLASystem(R rng, S space, std::uint64_t max_particles, float stick_probability)
      : rng_(std::move(rng)),
        space_(std::move(space)),
        max_particles_(max_particles),
        stick_probability_(stick_probability) {
    particles_.push_back(P::origin());
    space_.occupy(P::origin());
    radii_.grow(P::origin().distance());  // distance 0: changes nothing
    kill_radius_changed();
  }

  // The walker's candidate cell c is occupied or has occupied neighbours.
  template <typename Bits>
  [[gnu::noinline]] void touch(const P& c, Bits state) {
    constexpr Bits occupied = Bits(Bits{1} << P::direction_count);
    if ((state & occupied) != 0) return;  // refused: the walker stays where it was
    // One contact draw per occupied neighbour, in direction order (lowest
    // bit first), up to the first that sticks.
    for (Bits neighbours = state; neighbours != 0; neighbours &= Bits(neighbours - 1)) {
      if (rng_.uniform_unit_closed() < stick_probability_) {
        stick(c);
        return;
      }
    }
    *active_walker_ = c;
  }

  [[gnu::noinline]] void release() {
    if (particles_.size() >= max_particles_) {
      running_ = false;
      return;
    }
    // The draws are made even when the point turns out to be occupied.
    const P p = P::spawn_point(radii_.add_radius, rng_);
    if (space_.is_occupied(p)) return;
    // A new walker is neither moved nor tested in the call that releases it.
    active_walker_ = p;
  }

  void stick(const P& c) {
    particles_.push_back(c);
    space_.occupy(c);
    active_walker_.reset();
    if (radii_.grow(c.distance())) kill_radius_changed();
  }

  void kill_radius_changed() {
    kill_threshold_ = kill_threshold(radii_.kill_radius);
    // Every sum below the threshold is below (m + 1)^2 exactly when the
    // threshold is, and then every coordinate is at most m.
    const std::int64_t m = space_.interior_extent();
    const std::int64_t limit =
        m < 0 ? 0 : (m + 1 > (std::int64_t{1} << 31) ? (std::int64_t{1} << 31) : m + 1);
    const bool window_holds_kill_disc = m >= 0 && kill_threshold_ <= limit * limit;
    inside_limit_ = window_holds_kill_disc ? static_cast<std::uint32_t>(kill_threshold_) : 0;
  }

  R rng_;
  S space_;
  [[no_unique_address]] W walker_{};
  std::uint64_t max_particles_;
  std::vector<P> particles_;
  float stick_probability_;
  Radii radii_;
  std::optional<P> active_walker_;
  bool running_ = true;
  // Derived from the kill radius, recomputed only when it changes.
  std::int64_t kill_threshold_ = 0;
  // Sums of squares below this need no window test: the kill threshold while
  // the window holds the whole kill disc with its rim, else 0.
  std::uint32_t inside_limit_ = 0;
};

}  // namespace model
