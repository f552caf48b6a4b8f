// The run into its folder: the chunk loop with checkpoints, and the result
// files through the writers `model` and `tools box-count` use.
#include "dla/grow/folder.hpp"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <span>
#include <system_error>

#include "dla/analysis/box_count_table.hpp"
#include "dla/file/file.hpp"
#include "dla/io/box_count_row.hpp"
#include "dla/io/csv_record_writer.hpp"
#include "dla/io/write_positions.hpp"
#include "dla/text/json.hpp"
#include "dla/text/numbers.hpp"

namespace dla::grow {
namespace {

// Takes a run to its end or to a stop and leaves its files in one folder. grow_into advances chunk
// by chunk, saving checkpoints between chunks, then writes the result tables, lets the caller's
// hook add more, and writes the run record after them, because that record describes the files it
// finds. The checkpoint goes last. The remaining public functions prepare a folder, list the
// results it holds and clear them. Errors are returned as values, with the path put in front and
// the OS code kept.
dla::unexpected<dla::error> failed(const std::string& what, const dla::error& e) {
  return dla::unexpected(dla::error(what + ": " + e.message, e.os_code));
}

// Writes `target` through a writer that opens a path of its own: the writer
// fills the temporary, which is then flushed and renamed over the target.
template <typename Write>
dla::expected<void> write_through_temporary(const std::filesystem::path& target, Write write) {
  auto pending = dla::file::open(target);
  if (!pending) return dla::unexpected(std::move(pending).error());
  // A failed write returns before the commit, so the target keeps whatever it held before.
  if (auto written = write(pending->temporary); !written) {
    return dla::unexpected(std::move(written).error());
  }
  return dla::file::commit(*pending);
}

dla::expected<void> write_positions_file(const std::filesystem::path& target, const grow_run& run) {
  return write_through_temporary(target, [&](const std::filesystem::path& path) {
    // The visit hands over the concrete system, so the span has that system's own point type.
    return run.visit([&](const auto& system) {
      return dla::io::write_positions(path, std::span(system.particles()));
    });
  });
}

dla::expected<void> write_box_count_file(const std::filesystem::path& target,
                                         std::span<const lattice::square_point> particles) {
  // Counted before a temporary is opened, so a failed count touches no file.
  const auto table = dla::analysis::box_count_table(particles);
  if (!table) return dla::unexpected(table.error());
  return write_through_temporary(
      target, [&](const std::filesystem::path& path) -> dla::expected<void> {
        auto writer = dla::io::CsvRecordWriter::create(path);
        if (!writer) return dla::unexpected(std::move(writer).error());
        for (const dla::analysis::box_count_row& row : *table) {
          // The analysis row and the output row are separate types of the same name, so the fields
          // are copied across one by one.
          if (auto w = writer->write_record(dla::io::box_count_row{row.w, row.n_occupied}); !w) {
            return w;
          }
        }
        // The flush must succeed before the caller commits; otherwise a table with its tail
        // missing would be renamed into place.
        return writer->flush();
      });
}

}  // namespace

dla::expected<void> prepare_folder(const std::filesystem::path& dir) {
  std::error_code ec;
  // A link to nothing would be reported as a name that exists.
  if (std::filesystem::is_symlink(dir, ec) && !std::filesystem::exists(dir, ec)) {
    return dla::unexpected(
        dla::error("cannot create " + dir.string() + ": it is a symbolic link to " +
                       std::filesystem::read_symlink(dir, ec).string() + ", which does not exist",
                   ENOENT));
  }
  // Creates missing parents as well, and reports no error for a folder that is already there.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    return dla::unexpected(
        dla::error("cannot create " + dir.string() + ": " + ec.message(), ec.value()));
  }
  if (!std::filesystem::is_directory(dir, ec)) {
    return dla::unexpected(dla::error(dir.string() + " is not a folder"));
  }
  // Opens a temporary for run.json and discards it without a commit. A folder that cannot be
  // written to is thus found before any time goes into growing, and an existing run.json stays as
  // it was.
  auto probe = dla::file::open(dir / dla::run::file_name(dla::run::result_file::run_record));
  if (!probe) return failed("cannot write into " + dir.string(), probe.error());
  dla::file::discard(*probe);
  return {};
}

namespace {

// The names of result_files in the order a removal takes them: run.json
// first, the checkpoint last.
std::vector<std::string> result_names() {
  // The order matters because remove_results stops at its first error: run.json must not outlive
  // the tables it describes, and the checkpoint stays as long as possible so that the run can
  // still be resumed.
  std::vector<std::string> names = {
      std::string(dla::run::file_name(dla::run::result_file::run_record))};
  for (dla::run::result_file f : dla::run::all_result_files) {
    if (f != dla::run::result_file::run_record) names.emplace_back(dla::run::file_name(f));
  }
  names.emplace_back(dla::run::checkpoint_name);
  return names;
}

}  // namespace

std::vector<std::string> results_in(const std::filesystem::path& dir) {
  std::vector<std::string> held;
  for (const std::string& name : result_names()) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link to nothing still counts as a name that is
    // taken.
    if (std::filesystem::exists(std::filesystem::symlink_status(dir / name, ec))) {
      held.push_back(name);
    }
  }
  return held;
}

dla::expected<void> remove_results(const std::filesystem::path& dir) {
  for (const std::string& name : result_names()) {
    std::error_code ec;
    // A name that is not there sets no error, so a folder holding only some of the results is
    // cleared too. For a link, the link goes and its target stays.
    std::filesystem::remove(dir / name, ec);
    if (ec) {
      return dla::unexpected(
          dla::error("cannot remove " + (dir / name).string() + ": " + ec.message(), ec.value()));
    }
  }
  return {};
}

std::string run_json(const grow_run& run, const std::string& toolkit_version,
                     double elapsed_seconds, std::span<const dla::file::file_record> files) {
  const dla::run::parameters& p = run.params();
  // Milliseconds are all a wall-clock time is good for; the rate is whole.
  const double elapsed = std::round(elapsed_seconds * 1000.0) / 1000.0;
  // Uses the unrounded time, as 0.0004 s would round to zero; with no time elapsed the rate is 0,
  // since JSON cannot hold an infinity.
  const double rate =
      elapsed_seconds > 0 ? std::round(static_cast<double>(run.updates()) / elapsed_seconds) : 0.0;
  std::string out = "{\n  \"parameters\": " + dla::run::render_json(p) + ",\n";
  out += "  \"toolkit_version\": ";
  out += dla::text::json_string(toolkit_version);
  out += ",\n  \"particles\": " + std::to_string(run.particle_count());
  out +=
      ",\n  \"cluster_radius\": " + std::string(dla::text::render_f64(run.cluster_radius()).view());
  out += ",\n  \"updates\": " + std::to_string(run.updates());
  out += ",\n  \"elapsed_seconds\": " + std::string(dla::text::render_f64(elapsed).view());
  out += ",\n  \"updates_per_second\": " + std::string(dla::text::render_f64(rate).view());
  out += ",\n  " + dla::file::render_records(files);
  out += "\n}\n";
  return out;
}

dla::expected<void> write_results(const std::filesystem::path& dir, const grow_run& run) {
  const auto path_of = [&](dla::run::result_file f) { return dir / dla::run::file_name(f); };
  if (auto w = write_positions_file(path_of(dla::run::result_file::positions), run); !w) {
    return failed("cannot write " + path_of(dla::run::result_file::positions).string(), w.error());
  }
  if (space::row(run.params().kind).box_count_table) {
    // The kinds whose row has the table are those the table counts.
    auto w = run.visit([&](const auto& system) -> dla::expected<void> {
      // The visit compiles this body for each system type, and only spans of square points convert
      // to what the table takes, so the choice has to be made at compile time. The other branch is
      // reached only if a kind's row and its point type disagree.
      if constexpr (std::is_convertible_v<decltype(std::span(system.particles())),
                                          std::span<const lattice::square_point>>) {
        return write_box_count_file(path_of(dla::run::result_file::box_count),
                                    std::span(system.particles()));
      } else {
        return dla::unexpected(dla::error("no box-count table for this kind of space"));
      }
    });
    if (!w) {
      return failed("cannot write " + path_of(dla::run::result_file::box_count).string(),
                    w.error());
    }
  }
  return {};
}

// Records what is in the folder, not what this session wrote, so it must run after write_results
// and the caller's hook. A file whose name is not among the known results gets no record.
dla::expected<void> write_run_record(const std::filesystem::path& dir, const grow_run& run,
                                     const std::string& toolkit_version, double elapsed_seconds) {
  std::vector<dla::file::file_record> files;
  for (const std::string& name : results_in(dir)) {
    // run.json cannot hold a record of itself, and the checkpoint is removed once the run is
    // finished.
    if (name == dla::file::run_record_name || name == dla::run::checkpoint_name) continue;
    auto record = dla::file::record_of(dir / name);
    if (!record) return dla::unexpected(std::move(record).error());
    files.push_back(std::move(record).value());
  }
  if (auto w = dla::file::write_whole_file(dir / dla::file::run_record_name,
                                           run_json(run, toolkit_version, elapsed_seconds, files));
      !w) {
    return failed("cannot write " + (dir / dla::file::run_record_name).string(), w.error());
  }
  return {};
}

dla::expected<grow_result> grow_into(const std::filesystem::path& dir, grow_run& run,
                                     double elapsed_before, const std::string& toolkit_version,
                                     const grow_hooks& hooks) {
  using clock = std::chrono::steady_clock;
  // A steady clock, so setting the system time during a run does not disturb the elapsed seconds.
  const clock::time_point started = clock::now();
  const auto elapsed = [&] {
    // Counts earlier sessions too: 100 s before a resume and 20 s since give 120.
    return elapsed_before + std::chrono::duration<double>(clock::now() - started).count();
  };
  const std::filesystem::path checkpoint_path = dir / dla::run::checkpoint_name;
  const auto save = [&](double seconds) -> dla::expected<void> {
    if (auto w = write_checkpoint(checkpoint_path, run.to_checkpoint(toolkit_version, seconds));
        !w) {
      return failed("cannot write the checkpoint " + checkpoint_path.string(), w.error());
    }
    return {};
  };
  // Starts at the time already spent, not at zero. A run resumed at 3600 s with an interval of 600
  // s next saves at about 4200 s, not after its first chunk.
  double last_checkpoint = elapsed_before;
  // The chunk that finishes the run ends the loop at once, without a call to after_chunk and
  // without a checkpoint.
  while (run.advance(hooks.chunk_updates)) {
    const double now = elapsed();
    // A true return asks for a stop. The state is saved even when periodic checkpoints are off,
    // and no result files are written.
    if (hooks.after_chunk && hooks.after_chunk(run, now)) {
      if (auto s = save(now); !s) return dla::unexpected(std::move(s).error());
      return grow_result{grow_end::stopped, now};
    }
    // Zero or less turns periodic saving off. The interval is looked at only between chunks, so a
    // save can come late by up to one chunk.
    if (hooks.checkpoint_every > 0 && now - last_checkpoint >= hooks.checkpoint_every) {
      if (auto s = save(now); !s) return dla::unexpected(std::move(s).error());
      last_checkpoint = now;
    }
  }
  // Taken before the files are written, so the rate in run.json covers the growth alone.
  const double total = elapsed();
  // An error here or in the next two steps returns early and leaves any earlier checkpoint in
  // place to resume from.
  if (auto w = write_results(dir, run); !w) return dla::unexpected(std::move(w).error());
  if (hooks.more_results) {
    if (auto w = hooks.more_results(dir, run); !w) return dla::unexpected(std::move(w).error());
  }
  if (auto w = write_run_record(dir, run, toolkit_version, total); !w) {
    return dla::unexpected(std::move(w).error());
  }
  // The results are complete: a checkpoint left behind would only invite a
  // resume of a finished run.
  std::error_code ec;
  // The error code is ignored: often there is no checkpoint to remove, and failing to remove one
  // does not undo a finished run.
  std::filesystem::remove(checkpoint_path, ec);
  return grow_result{grow_end::finished, total};
}

}  // namespace dla::grow
