// The stop signals, the folder lock and the checkpoint's parameter check of
// `dla grow` (see grow_common.hpp).
#include "dla/grow_common.hpp"

#include <csignal>

#include "dla/text/numbers.hpp"

namespace dla::app {
namespace {

volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void on_stop_signal(int signal) {
  g_stop_signal = signal;
}

}  // namespace

void catch_stop_signals() {
  g_stop_signal = 0;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int stop_signal() {
  return g_stop_signal;
}

dla::expected<void> lock_run_folder(const std::filesystem::path& dir,
                                    std::optional<dla::file::folder_lock>& lock) {
  auto taken = dla::file::lock_folder(dir);
  if (!taken) return dla::unexpected(std::move(taken).error());
  lock = std::move(taken).value();
  dla::file::remove_stale_temporaries(*lock);
  return {};
}

std::string mismatch(const Grow& g, const saved_run& saved) {
  std::string out;
  const auto add = [&](const std::string& option, const std::string& given,
                       const std::string& had) {
    out += (out.empty() ? "" : ", ") + option + " " + given + " (the checkpoint's is " + had + ")";
  };
  const space::kind_row& row = space::row(saved.kind);
  if (g.space && *g.space != row.space) add("--space", *g.space, std::string(row.space));
  if (g.dim && *g.dim != row.dim) {
    add(dla::run::dim_option.flag(), std::to_string(*g.dim), std::to_string(row.dim));
  }
  if (g.seed && *g.seed != saved.seed) {
    add(dla::run::seed_option.flag(), std::to_string(*g.seed), std::to_string(saved.seed));
  }
  if (g.particles && *g.particles != saved.particles) {
    add(dla::run::particles_option.flag(), std::to_string(*g.particles),
        std::to_string(saved.particles));
  }
  if (g.stick && !(*g.stick == saved.stick)) {
    add(dla::run::stick_option.flag(), dla::text::debug_float(*g.stick),
        dla::text::debug_float(saved.stick));
  }
  if (g.release && saved.release && *g.release != *saved.release) {
    add(dla::run::release_option.flag(), std::string(dla::run::release_name(*g.release)),
        std::string(dla::run::release_name(*saved.release)));
  }
  if (g.walk && saved.walk && *g.walk != *saved.walk) {
    add(dla::run::walk_option.flag(), std::string(dla::run::walk_name(*g.walk)),
        std::string(dla::run::walk_name(*saved.walk)));
  }
  if (g.start && saved.start && g.start->string() != *saved.start) {
    add("--start", g.start->string(), saved.start->empty() ? "none" : *saved.start);
  }
  return out;
}

}  // namespace dla::app
