// What both runs of `dla grow` share, on the lattices and off them: the stop
// at SIGINT/SIGTERM between chunks, the lock of the run's folder, and the
// words that refuse a checkpoint whose run has other parameters than those
// given.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dla/error/expected.hpp"
#include "dla/file/folder_lock.hpp"
#include "dla/grow_command.hpp"
#include "dla/report/dimension_report.hpp"
#include "dla/run/result_files.hpp"

namespace dla::app {

// From here on SIGINT and SIGTERM ask the run to stop at its next chunk
// instead of killing it; the signal asking is then stop_signal().
void catch_stop_signals();
// The signal that asked the run to stop, 0 while none has.
int stop_signal();

// Takes the lock of `dir` into `lock` (a second run in the folder is refused
// with the first's pid) and removes temporaries a killed run left.
dla::expected<void> lock_run_folder(const std::filesystem::path& dir,
                                    std::optional<dla::file::folder_lock>& lock);

// What a checkpoint fixes of its run, as the given options are compared with
// it: a rule the run's kind has no choice of is none.
struct saved_run {
  space::kind kind = space::kind::square;
  std::uint64_t seed = 0;
  std::uint64_t particles = 0;
  float stick = 1.0f;
  std::optional<dla::run::release_rule> release;
  std::optional<dla::run::walk_rule> walk;
  std::optional<std::string> start;  // off the lattice: the --start file, "" for none
};

// What a run stopped by a signal says on stderr, and its exit status
// (128 + the signal).
int report_stopped(const context& io, int signal, std::uint64_t particles,
                   std::uint64_t of_particles, const std::filesystem::path& dir);

// What a finished run says: its particles, radius (as the run writes it),
// updates and their rate, the elapsed time, the report's lines after its
// first (which restates the aggregate) and the files written into `dir`.
void report_finished(const context& io, std::uint64_t particles, std::string_view radius,
                     std::uint64_t updates, double elapsed_seconds,
                     const report::dimension_report& measured, const std::filesystem::path& dir,
                     std::span<const dla::run::result_file> files);

// The options of `g` that differ from the saved run's, in option words:
// "--seed 4 (the checkpoint's is 3), ..."; empty when none does.
std::string mismatch(const Grow& g, const saved_run& saved);

}  // namespace dla::app
