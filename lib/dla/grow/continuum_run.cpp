// The off-lattice run, its checkpoint and its result texts (see
// continuum_run.hpp).
#include "dla/grow/continuum_run.hpp"

#include <bit>
#include <cmath>

#include "dla/grow/binary_record.hpp"
#include "dla/text/json.hpp"
#include "dla/text/numbers.hpp"

namespace dla::grow {
namespace {

using dla::random::RandomSource;

using namespace record;  // the fields, their reader and the frame

// Grows an off-lattice aggregate and turns it into checkpoint bytes, CSV and JSON. begin and
// resume each build the system type that belongs to the kind and store it in a variant, which the
// later methods visit. checkpoint_bytes and resume mirror each other: a field added, dropped or
// moved in one must be changed in the other, with a new format version. Points enter and leave as
// three doubles, while a system holds points of its own dimension.
dla::unexpected<dla::error> refuse(std::string why) {
  return dla::unexpected(dla::error(std::move(why)));
}

// Keeps the leading coordinates that Point has room for: {1.0, 2.0, 0.0} becomes (1.0, 2.0) in 2D,
// and the third value is dropped unchecked. Point may have at most three coordinates.
template <typename Point>
std::vector<Point> points_of(const std::vector<std::array<double, 3>>& in) {
  std::vector<Point> out;
  out.reserve(in.size());
  for (const auto& p : in) {
    Point q;
    for (std::size_t k = 0; k < q.size(); ++k) q[k] = p[k];
    out.push_back(q);
  }
  return out;
}

}  // namespace

continuum_run continuum_run::begin(const continuum_parameters& p,
                                   const std::vector<std::array<double, 3>>& start) {
  const std::vector<std::array<double, 3>> seed{{0.0, 0.0, 0.0}};
  // Refers to the local seed or to the caller's vector; both outlive the visit below.
  const auto& first = start.empty() ? seed : start;
  auto rng = RandomSource::seeded(p.seed);
  const double stick = p.stick;
  return space::visit_kind_of<space::coordinate_type::real>(p.kind, [&](auto kind) {
    using system = space::continuum_system_of<decltype(kind)::value>;
    // The generator moves into the system, which advances it from here on; checkpoint_bytes reads
    // its state back from there.
    system s(points_of<space::point_of<decltype(kind)::value>>(first), stick, std::move(rng));
    // The larger of the two, since a start aggregate may already hold more particles than the
    // target asks for.
    s.reserve(static_cast<std::size_t>(std::max<std::uint64_t>(p.particles, first.size())));
    return continuum_run(p, std::move(s), first.size(), 0);
  });
}

// The target caps the last chunk: with a target of 900, one seed and chunks of 100, eight calls
// reach 801, and the ninth adds 99 and returns false. A run already at its target adds nothing.
bool continuum_run::advance(std::uint64_t particles) {
  std::visit(
      [&](auto& s) {
        for (std::uint64_t k = 0; k < particles && s.particles().size() < params_.particles; ++k) {
          s.add_particle();
        }
      },
      system_);
  return running();
}

std::uint64_t continuum_run::particle_count() const {
  return std::visit([](const auto& s) -> std::uint64_t { return s.particles().size(); }, system_);
}

double continuum_run::max_radius() const {
  return std::visit([](const auto& s) { return s.max_radius(); }, system_);
}

std::uint64_t continuum_run::moves() const {
  // The total of earlier sessions plus this one. checkpoint_bytes stores the sum and resume puts
  // it into moves_before_, so the count carries on over several stops.
  return moves_before_ + std::visit(
                             [](const auto& s) {
                               const auto& c = s.counts();
                               return c.jumps + c.steps + c.returns;
                             },
                             system_);
}

std::vector<std::array<double, 3>> continuum_run::points() const {
  return std::visit(
      [](const auto& s) {
        std::vector<std::array<double, 3>> out;
        out.reserve(s.particles().size());
        for (const auto& p : s.particles()) {
          // In 2D the third coordinate keeps this zero.
          std::array<double, 3> q{0.0, 0.0, 0.0};
          for (std::size_t k = 0; k < p.size(); ++k) q[k] = p[k];
          out.push_back(q);
        }
        return out;
      },
      system_);
}

std::string continuum_run::checkpoint_bytes(const std::string& toolkit_version,
                                            double elapsed_seconds) const {
  std::string out = record::begin(continuum_checkpoint_kind, continuum_checkpoint_version);
  // The dimension is stored, not the kind's enumerator, so reordering the enumeration leaves old
  // files readable.
  put_u32(out, static_cast<std::uint32_t>(space::row(params_.kind).dim));
  put_u64(out, params_.seed);
  put_u64(out, params_.particles);
  // The float's own bits, so that a resumed run uses exactly the same probability and draws the
  // same course.
  put_u32(out, std::bit_cast<std::uint32_t>(params_.stick));
  put_text(out, params_.start);
  put_u64(out, start_count_);
  put_text(out, toolkit_version);
  std::visit(
      [&](const auto& s) {
        for (int k = 0; k < 4; ++k) put_u64(out, s.rng().state(k));
        // The count precedes the coordinates so that resume can hold it against the bytes left
        // before it allocates. Each particle then takes 8 bytes per dimension: 16 in 2D, 24 in 3D.
        put_u64(out, s.particles().size());
        for (const auto& p : s.particles()) {
          for (double x : p) put_u64(out, std::bit_cast<std::uint64_t>(x));
        }
      },
      system_);
  put_u64(out, moves());
  put_u64(out, std::bit_cast<std::uint64_t>(elapsed_seconds));
  record::finish(out);
  return out;
}

dla::expected<continuum_run> continuum_run::resume(std::string_view bytes,
                                                   double* elapsed_seconds) {
  // On input shorter than the kind, substr gives what there is, and the comparison fails without a
  // throw.
  if (bytes.substr(0, continuum_checkpoint_kind.size()) != continuum_checkpoint_kind) {
    return refuse("not a dla grow checkpoint");
  }
  reader in{bytes, continuum_checkpoint_kind.size()};
  const std::uint32_t version = in.u32();
  const std::uint64_t length = in.u64();
  // One check covers both reads: the header takes 8 + 4 + 8 = 20 bytes.
  if (in.failed) return refuse("truncated: " + std::to_string(bytes.size()) + " bytes");
  // Tested before checked_body, so that a file of another version is named as such and not called
  // damaged.
  if (version != continuum_checkpoint_version) {
    return refuse("format version " + std::to_string(version) + " (this program reads version " +
                  std::to_string(continuum_checkpoint_version) + ")");
  }
  auto body = checked_body(bytes, length);
  if (!body) return dla::unexpected(std::move(body).error());
  // Only the view changes. The reader keeps its position just past the header, so offsets still
  // count from the first byte of the file.
  in.bytes = *body;
  continuum_parameters p;
  const std::uint32_t dim = in.u32();
  // The bound comes before the cast, which would turn a huge dim into a negative int. The accepted
  // dim later serves as a divisor and as the limit of an index into three coordinates.
  const auto kind = dim <= 16 ? space::kind_of("continuum", static_cast<int>(dim)) : std::nullopt;
  if (!kind) return refuse("dimension " + std::to_string(dim) + " out of range");
  p.kind = *kind;
  p.seed = in.u64();
  p.particles = in.u64();
  p.stick = std::bit_cast<float>(in.u32());
  p.start = in.text();
  const std::uint64_t start_count = in.u64();
  // Read only to move past it; a run resumes whatever version text it carries.
  in.text();  // the toolkit version that wrote it
  std::array<std::uint64_t, 4> state{};
  for (auto& w : state) w = in.u64();
  const std::uint64_t count = in.u64();
  // Dividing the bytes left, instead of multiplying count, cannot overflow. In 2D, 160 bytes left
  // allow a count of at most 10. This must come before the vector below, whose size is taken from
  // the file.
  if (in.failed || count == 0 || count > (in.bytes.size() - in.at) / (8 * dim)) {
    return refuse("the particle count does not match the file");
  }
  std::vector<std::array<double, 3>> points(count, {0.0, 0.0, 0.0});
  for (auto& q : points) {
    for (std::uint32_t k = 0; k < dim; ++k) q[k] = std::bit_cast<double>(in.u64());
  }
  const std::uint64_t moves = in.u64();
  const double elapsed = std::bit_cast<double>(in.u64());
  // Catches both a read past the end and bytes left over after the last field.
  if (in.failed || in.at != in.bytes.size()) return refuse("its fields do not fill the file");
  // Written as a negated range so that a NaN stick is refused too. A run started from 10 particles
  // with a target of 5 holds 10 and may not hold more.
  if (!(p.stick > 0.0f && p.stick <= 1.0f) || start_count == 0 || start_count > count ||
      count > std::max(p.particles, start_count)) {
    return refuse("a field is out of range");
  }
  // Set only once every check has passed, so a refusal leaves the caller's value alone; null means
  // the caller does not want it.
  if (elapsed_seconds) *elapsed_seconds = elapsed;
  auto rng = RandomSource::from_state(state[0], state[1], state[2], state[3]);
  return space::visit_kind_of<space::coordinate_type::real>(
      p.kind, [&](auto k) -> dla::expected<continuum_run> {
        using system = space::continuum_system_of<decltype(k)::value>;
        // All saved particles go in as the system's first ones, in joining order; start_count
        // separately remembers how many the run began with.
        system s(points_of<space::point_of<decltype(k)::value>>(points), p.stick, std::move(rng));
        s.reserve(static_cast<std::size_t>(std::max(p.particles, count)));
        return continuum_run(std::move(p), std::move(s), start_count, moves);
      });
}

std::string continuum_positions_csv(const continuum_run& run) {
  const int dim = space::row(run.params().kind).dim;
  std::string out = space::column_header(run.params().kind) + "\n";
  for (const auto& p : run.points()) {
    // points() gives three coordinates in either case; only those named in the header are written.
    for (int k = 0; k < dim; ++k) {
      if (k > 0) out += ',';
      out += dla::text::render_f64(p[static_cast<std::size_t>(k)]).view();
    }
    out += '\n';
  }
  return out;
}

std::string continuum_run_json(const continuum_run& run, const std::string& toolkit_version,
                               double elapsed_seconds,
                               std::span<const dla::file::file_record> files) {
  const continuum_parameters& p = run.params();
  using dla::text::json_string;
  const double elapsed = std::round(elapsed_seconds * 1000.0) / 1000.0;
  // The rate divides by the unrounded time: 0.0004 s would round to zero. With no time elapsed it
  // is 0, as JSON has no infinity.
  const double rate =
      elapsed_seconds > 0 ? std::round(static_cast<double>(run.moves()) / elapsed_seconds) : 0.0;
  std::string out = "{\n  \"parameters\": {\"space\": " + json_string(space::row(p.kind).space) +
                    ", \"dim\": " + std::to_string(space::row(p.kind).dim);
  out += ", \"seed\": " + std::to_string(p.seed);
  out += ", \"particles\": " + std::to_string(p.particles);
  out += ", \"stick\": " + dla::text::debug_float(p.stick);
  out += ", \"start\": " + (p.start.empty() ? std::string("null") : json_string(p.start));
  out += "},\n  \"toolkit_version\": " + json_string(toolkit_version);
  out += ",\n  \"particles\": " + std::to_string(run.particle_count());
  out += ",\n  \"start_particles\": " + std::to_string(run.start_count());
  out += ",\n  \"cluster_radius\": " + std::string(dla::text::render_f64(run.max_radius()).view());
  out += ",\n  \"updates\": " + std::to_string(run.moves());
  out += ",\n  \"elapsed_seconds\": " + std::string(dla::text::render_f64(elapsed).view());
  out += ",\n  \"updates_per_second\": " + std::string(dla::text::render_f64(rate).view());
  out += ",\n  " + dla::file::render_records(files);
  out += "\n}\n";
  return out;
}

}  // namespace dla::grow
