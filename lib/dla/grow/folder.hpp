// A `dla grow` run into its folder: the folder's check before the run, the
// run in chunks with its checkpoints, and the result files at the end, each
// written whole or not at all (a temporary beside it, flushed, renamed).
//
// Files of DIR (named in run/result_files.hpp): positions.csv, the bytes
// `model` writes; on the square lattice boxcount.csv, the table
// `tools box-count` writes; run.json, with the parameters, toolkit version,
// updates, elapsed time and rate and the record of every other result file
// (dla::file's run_record), written last, so that a folder holds a complete
// set exactly when its run.json names each file as it is; and the checkpoint while a run is stopped
// or under way, removed at its end. The caller's hook adds the measured ones.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/file/run_record.hpp"
#include "dla/grow/grow_run.hpp"
#include "dla/run/result_files.hpp"

namespace dla::grow {

// Which of the result files and the checkpoint `dir` holds, run.json first.
std::vector<std::string> results_in(const std::filesystem::path& dir);

// Removes every result file and the checkpoint from `dir`, run.json first, so
// that a removal cut short never leaves a set that looks complete.
dla::expected<void> remove_results(const std::filesystem::path& dir);

// Creates `dir` (and its parents) when missing and proves that a file can be
// made in it, so that a run that could not keep its results never starts.
dla::expected<void> prepare_folder(const std::filesystem::path& dir);

// What a caller learns between chunks, and how it stops the run.
struct grow_hooks {
  // Updates per chunk: about 10 ms of the run, so a signal or a progress
  // redraw waits at most that long and the calls between chunks cost nothing
  // measurable.
  std::uint64_t chunk_updates = std::uint64_t{1} << 20;
  // Seconds between checkpoints; 0: only when stopped.
  double checkpoint_every = 60;
  // After each chunk, with the run and the elapsed seconds (earlier sessions
  // of a resumed run included); true stops the run with a checkpoint.
  std::function<bool(const grow_run&, double elapsed_seconds)> after_chunk;
  // After the result files of a finished run, before its checkpoint is
  // removed: the caller's further results (measurements, pictures). An error
  // fails the run and keeps the checkpoint.
  std::function<dla::expected<void>(const std::filesystem::path& dir, const grow_run&)>
      more_results;
};

enum class grow_end { finished, stopped };

struct grow_result {
  grow_end end = grow_end::finished;
  double elapsed_seconds = 0;
};

// Runs `run` to its end (then writes the result files and removes any
// checkpoint) or until `after_chunk` stops it (then writes the checkpoint).
// `elapsed_before` is the time earlier sessions spent (a resumed run's).
dla::expected<grow_result> grow_into(const std::filesystem::path& dir, grow_run& run,
                                     double elapsed_before, const std::string& toolkit_version,
                                     const grow_hooks& hooks);

// The data files of a finished run: positions.csv and (square lattice)
// boxcount.csv.
dla::expected<void> write_results(const std::filesystem::path& dir, const grow_run& run);

// run.json, last: records every result file `dir` holds.
dla::expected<void> write_run_record(const std::filesystem::path& dir, const grow_run& run,
                                     const std::string& toolkit_version, double elapsed_seconds);

// run.json's text, with the records of the result files.
std::string run_json(const grow_run& run, const std::string& toolkit_version,
                     double elapsed_seconds, std::span<const dla::file::file_record> files);

}  // namespace dla::grow
