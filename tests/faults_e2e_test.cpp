// Faults and bad input across all programs, end to end: output files that
// cannot be written (a read-only file, a file-size limit reached in the middle
// of the output), inputs of `tools` that cannot be read or are not what they
// claim, memory that cannot be had, a reader that has gone away, and runs
// stopped by a signal. Each case asserts the exit status (or the signal),
// standard error and what is left on disk. The plainer output
// failures (a missing folder, a folder as the path, /dev/full) are in each
// program's own suite.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "run_program.hpp"

namespace {

using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

// ---------------------------------------------------------------------------
// A child process for the cases run_program cannot set up: a file-size limit
// or an address-space limit, and a signal sent while the program runs. The
// limits are set in the child before exec, with every signal at its default
// action as a shell leaves it: a write past the file-size limit raises SIGXFSZ,
// which the programs must ignore themselves to see it fail with EFBIG.

struct Ended {
  int status = -1;  // exit status, -1 when ended by a signal
  int signal = 0;
  bool timed_out = false;
};

class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args,
        const std::filesystem::path& cwd, std::optional<rlim_t> file_size_limit = std::nullopt,
        std::optional<rlim_t> address_space_limit = std::nullopt) {
    const std::string path = (testsupport::bin_dir() / program).string();
    std::vector<std::string> words{path};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      // Only async-signal-safe calls from here to exec.
      if (chdir(cwd.c_str()) != 0) _exit(126);
      if (file_size_limit) {
        const rlimit limit{*file_size_limit, *file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      }
      signal(SIGXFSZ, SIG_DFL);
      signal(SIGPIPE, SIG_DFL);
      signal(SIGINT, SIG_DFL);
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      close(out[0]);
      close(err[0]);
      if (address_space_limit) {
        const rlimit limit{*address_space_limit, *address_space_limit};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
      }
      execv(path.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
    fcntl(out_fd_, F_SETFL, fcntl(out_fd_, F_GETFL) | O_NONBLOCK);
    fcntl(err_fd_, F_SETFL, fcntl(err_fd_, F_GETFL) | O_NONBLOCK);
  }

  ~Child() {
    if (!ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_fd_);
    close(err_fd_);
  }

  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  const std::string& out() {
    pump();
    return out_;
  }
  const std::string& err() {
    pump();
    return err_;
  }

  void send(int sig) { kill(pid_, sig); }

  // Polls until `ready` holds; false when it did not within `seconds`.
  bool wait_until(const std::function<bool()>& ready, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!ready()) {
      pump();
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Waits for the end, at most `seconds`; a child still running then is killed.
  Ended wait(int seconds) {
    Ended ended;
    int raw = 0;
    const bool exited = wait_until(
        [&] {
          if (ended_) return true;
          const pid_t r = waitpid(pid_, &raw, WNOHANG);
          ended_ = r == pid_;
          return ended_;
        },
        seconds);
    if (!exited) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &raw, 0);
      ended_ = true;
      ended.timed_out = true;
    }
    pump();
    if (WIFEXITED(raw)) ended.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) ended.signal = WTERMSIG(raw);
    return ended;
  }

 private:
  void pump() {
    char buffer[4096];
    for (const auto& [fd, text] : {std::pair{out_fd_, &out_}, std::pair{err_fd_, &err_}}) {
      ssize_t n;
      while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text->append(buffer, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  bool ended_ = false;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_;
  std::string err_;
};

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------------------
// Texts the programs write.

std::string model_start(const std::string& program, const std::string& seed,
                        const std::string& particles, const std::string& probability,
                        const std::string& path) {
  return std::string("Running: Cli { ") + (program == "model" ? "dim: 2, " : "") + "seed: " + seed +
         ", max_particles: " + particles + ", stick_probability: " + probability +
         ", csv_path: \"" + path + "\" }\n";
}

std::string tools_echo(const std::string& format, const std::string& path,
                       const std::string& output) {
  return "[src/tools_cli:43] &args = BoxCount(\n    BoxCountCli {\n        format: " + format +
         ",\n        path: \"" + path + "\",\n        output: \"" + output + "\",\n    },\n)\n";
}

std::string count_echo(int n) {
  return "[src/tools/boxcount:122] particles.len() = " + std::to_string(n) + "\n";
}

std::string clustra_start(const std::string& seed) {
  return "Setting seed " + seed + "\ncreating system, gridSize 1600\n";
}

const std::vector<std::string> kClustra = {"clustra-d3-face", "clustra-d3-moore",
                                           "clustra-d2-always", "clustra-d2-prob"};

bool has_probability(const std::string& program) {
  return program != "clustra-d2-always";
}

// The arguments of a clustra run: seed, count, probability (where the
// configuration takes one) and path.
std::vector<std::string> clustra_args(const std::string& program, const std::string& seed,
                                      const std::string& count, const std::string& probability,
                                      const std::string& path) {
  if (has_probability(program)) return {seed, count, probability, path};
  return {seed, count, path};
}

// ---------------------------------------------------------------------------
// Output faults.

// A read-only file as the output path. Permission bits do not stop the
// superuser (the test suite runs as root in CI), so there the path is a file
// that the kernel refuses to open for writing whoever asks: a sysfs attribute
// without a write operation, which fails with the same EACCES.
struct ReadOnlyTarget {
  std::string path;         // as given on the command line, relative to the case's folder
  std::string old_content;  // what stands in it before and must stand after
  bool in_folder = false;   // whether the file lives in the case's folder
};

std::optional<ReadOnlyTarget> read_only_target(const TempDir& dir) {
  if (geteuid() != 0) {
    write_file(dir / "ro.csv", "keep me\n");
    std::filesystem::permissions(dir / "ro.csv", std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
    return ReadOnlyTarget{"ro.csv", "keep me\n", true};
  }
  const std::filesystem::path notes = "/sys/kernel/notes";
  if (!std::filesystem::exists(notes)) return std::nullopt;
  return ReadOnlyTarget{notes.string(), *read_file(notes), false};
}

const std::string kDenied = "Permission denied (os error 13, kind PermissionDenied)";
const std::string kTooLarge = "File too large (os error 27, kind FileTooLarge)";

struct OutputCase {
  std::string what;
  std::string program;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

TEST(OutputFaults, ReadOnlyFileIsRefusedAndKept) {
  TempDir probe;
  const auto probed = read_only_target(probe);
  if (!probed)
    GTEST_SKIP() << "running as root and /sys/kernel/notes is missing: no file here refuses "
                    "the superuser's writes";
  // The cases for one output path.
  const auto cases = [](const std::string& path) {
    std::vector<OutputCase> c;
    for (const std::string program : {"model", "model-2d"})
      c.push_back({program,
                   program,
                   {"7", "20", "1", path},
                   101,
                   model_start(program, "7", "20", "1.0", path),
                   "Failed to write: " + kDenied + "\n"});
    c.push_back({"tools",
                 "tools",
                 {"box-count", "in.csv", path},
                 101,
                 "",
                 tools_echo("Positions", "in.csv", path) + count_echo(5) +
                     "Unable to create csv: " + kDenied + "\n"});
    for (const auto& program : kClustra)
      c.push_back(
          {program, program, clustra_args(program, "3", "5", "1", path), 1, "",
           clustra_start("3") + "Cannot open output file '" + path + "': Permission denied\n"});
    return c;
  };
  for (const auto& c : cases(probed->path)) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto target = read_only_target(dir);
    write_file(dir / "in.csv", "x,y\n0,0\n1,0\n2,0\n3,0\n4,0\n");
    const auto before = names_in(dir.path());
    testsupport::RunOptions options;
    options.cwd = dir.path();
    options.timeout_seconds = 60;
    const auto r = testsupport::run_program(c.program, c.args, options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(
        read_file(target->in_folder ? dir / target->path : std::filesystem::path(target->path)),
        target->old_content);
    EXPECT_EQ(names_in(dir.path()), before) << "a file was created or removed";
  }
}

// A folder where the table should go: refused when the table is created,
// after the points are read; the folder stays as it was.
TEST(OutputFaults, ToolsOutputFolderIsRefused) {
  TempDir dir;
  write_file(dir / "in.csv", "x,y\n0,0\n1,0\n2,0\n3,0\n4,0\n");
  std::filesystem::create_directory(dir / "fd.csv");
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.timeout_seconds = 60;
  const auto r = testsupport::run_program("tools", {"box-count", "in.csv", "fd.csv"}, options);
  EXPECT_EQ(r.status, 101);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, tools_echo("Positions", "in.csv", "fd.csv") + count_echo(5) +
                       "Unable to create csv: Is a directory (os error 21, kind IsADirectory)\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "fd.csv"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "fd.csv"));
}

// A file-size limit stands for a disk that fills up in the middle of the
// output: the write that crosses it is partly taken, the next one fails. The
// program reports it, never exits 0, and the file keeps exactly the bytes
// that reached it, which may end in the middle of a row.
struct LimitCase {
  std::string what;
  std::string program;
  std::vector<std::string> args;  // the output is "out.csv"
  std::string input;              // in.csv, for tools
  rlim_t limit;
  int status;
  std::string out;
  std::string err;
};

TEST(OutputFaults, DiskFillingUpMidwayKeepsWhatWasWritten) {
  std::vector<LimitCase> cases;
  // 3000 particles: about 21 KB, so the limit falls inside the second 8 KiB
  // piece of the writer's buffer.
  for (const std::string program : {"model", "model-2d"})
    cases.push_back({program + " while writing rows",
                     program,
                     {"7", "3000", "1", "out.csv"},
                     "",
                     10000,
                     101,
                     model_start(program, "7", "3000", "1.0", "out.csv"),
                     "Failed to write: " + kTooLarge + "\n"});
  // Duplicate points: every one of the 499 passes writes a row, about 10 KB.
  cases.push_back({"tools while writing rows",
                   "tools",
                   {"box-count", "in.csv", "out.csv"},
                   "x,y\n0,0\n0,0\n10,0\n",
                   4096,
                   101,
                   "",
                   tools_echo("Positions", "in.csv", "out.csv") + count_echo(3) +
                       "Failed to write row: " + kTooLarge + "\n"});
  // Three rows stay in the buffer until the final flush, which reports the
  // error's description alone.
  cases.push_back(
      {"tools at the final flush",
       "tools",
       {"box-count", "in.csv", "out.csv"},
       "x,y\n0,0\n1,0\n2,0\n3,0\n4,0\n",
       20,
       101,
       "",
       tools_echo("Positions", "in.csv", "out.csv") + count_echo(5) + kTooLarge + "\n"});
  for (const auto& program : kClustra)
    cases.push_back({program, program, clustra_args(program, "1", "30", "1", "out.csv"), "", 50, 1,
                     "", clustra_start("1") + "Failed to write 'out.csv': File too large\n"});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole output, from the same run without the limit.
    TempDir reference;
    if (!c.input.empty()) write_file(reference / "in.csv", c.input);
    Child full(c.program, c.args, reference.path());
    const Ended full_end = full.wait(60);
    ASSERT_EQ(full_end.status, 0) << full.err();
    const auto whole = read_file(reference / "out.csv");
    ASSERT_TRUE(whole.has_value());
    ASSERT_GT(whole->size(), c.limit) << "the case must cross the limit";

    TempDir dir;
    if (!c.input.empty()) write_file(dir / "in.csv", c.input);
    Child limited(c.program, c.args, dir.path(), c.limit);
    const Ended end = limited.wait(60);
    EXPECT_FALSE(end.timed_out);
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.status, c.status);
    EXPECT_EQ(limited.out(), c.out);
    EXPECT_EQ(limited.err(), c.err);
    EXPECT_EQ(read_file(dir / "out.csv"), whole->substr(0, c.limit));
  }
}

// ---------------------------------------------------------------------------
// Inputs of `tools` that cannot be read or are not what they claim. Every one
// stops the program with status 101 before the output is created.

struct InputCase {
  std::string name;
  bool json;                           // -f full-data-json
  std::optional<std::string> content;  // nullopt: the input path is a folder
  std::string message;                 // standard error after the command-line echo
  bool output_created = false;         // only when the points are read and too few
};

// Test listings and failures show the case's name, not the record's bytes.
void PrintTo(const InputCase& c, std::ostream* os) {
  *os << c.name;
}

// Bytes of no text format: the start of an executable's header and a spread
// of bytes above 0x7F.
std::string binary_garbage() {
  std::string bytes(
      "\x7f"
      "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x03\x00\x3e\x00",
      20);
  bytes += '\xFF';  // never part of UTF-8
  std::uint32_t state = 12345;
  for (int i = 0; i < 4000; ++i) {
    state = state * 1103515245u + 12345u;
    bytes += static_cast<char>(0x80 | ((state >> 16) & 0x7F));
  }
  return bytes;
}

std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

class ToolsBadInput : public testing::TestWithParam<InputCase> {};

TEST_P(ToolsBadInput, StopsWithTheReadersReport) {
  const InputCase& c = GetParam();
  TempDir dir;
  const std::string input = c.json ? "in.json" : "in.csv";
  if (c.content)
    write_file(dir / input, *c.content);
  else
    std::filesystem::create_directory(dir / input);
  std::vector<std::string> args{"box-count"};
  if (c.json) args.insert(args.end(), {"-f", "full-data-json"});
  args.insert(args.end(), {input, "fd.csv"});
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.timeout_seconds = 60;
  const auto r = testsupport::run_program("tools", args, options);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 101);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, tools_echo(c.json ? "FullDataJson" : "Positions", input, "fd.csv") + c.message);
  if (c.output_created)
    EXPECT_EQ(read_file(dir / "fd.csv"), "");
  else
    EXPECT_FALSE(std::filesystem::exists(dir / "fd.csv"));
}

const std::string kHistory =
    "[\n"
    "  {\"frame\": 0, \"cluster_radius\": 0.0, \"fd\": 0.0, \"position\": {\"x\": 0, \"y\": 0}},\n"
    "  [2, 1.5, 1.25, [1, 1]]\n"
    "]\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ToolsBadInput,
    testing::Values(
        // Positions files.
        InputCase{"CsvFolder", false, std::nullopt,
                  "read error at byte offset 0: Is a directory (os error 21, kind IsADirectory)\n"},
        InputCase{"CsvEmpty", false, "", count_echo(0) + "Cannot determine bounding box\n", true},
        InputCase{"CsvBinary", false, binary_garbage(),
                  "invalid UTF-8 at record 1 (line 1, byte offset 20)\n"},
        InputCase{"CsvInvalidUtf8", false, "x,y\n1,2\n3,4\xC3\x28\n",
                  "invalid UTF-8 at record 3 (line 3, byte offset 11)\n"},
        InputCase{"CsvOverlongUtf8", false, "x,y,note\n1,2,\xC0\xAF\n",
                  "invalid UTF-8 at record 2 (line 2, byte offset 13)\n"},
        InputCase{"CsvJustAbove32Bits", false, "x,y\n0,0\n2147483648,0\n",
                  "integer out of range in field `x`: \"2147483648\" is outside "
                  "-2147483648..2147483647 at record 3 (line 3, byte offset 8)\n"},
        InputCase{"CsvJustBelow32Bits", false, "x,y\n0,-2147483649\n",
                  "integer out of range in field `y`: \"-2147483649\" is outside "
                  "-2147483648..2147483647 at record 2 (line 2, byte offset 6)\n"},
        InputCase{"CsvHexJustAbove32Bits", false, "x,y\n0x80000000,0\n",
                  "integer out of range in field `x`: \"0x80000000\" is outside "
                  "-2147483648..2147483647 at record 2 (line 2, byte offset 4)\n"},
        InputCase{"HistoryReadAsCsv", false, kHistory,
                  "unequal lengths: record has 6 fields, but the header has 1 at record 2 "
                  "(line 2, byte offset 2)\n"},
        // Full-data JSON histories.
        InputCase{"JsonEmpty", true, "",
                  "Failed to read json: unexpected end of input at line 1 column 1\n"},
        InputCase{"JsonBinary", true, binary_garbage(),
                  "Failed to read json: unexpected byte 0x7F at line 1 column 1\n"},
        InputCase{"JsonInvalidUtf8InString", true,
                  "[{\"frame\": 0, \"k\": \"\xC3\x28\", \"cluster_radius\": 0, \"fd\": 0, "
                  "\"position\": [0, 0]}]",
                  "Failed to read json: unexpected byte 0xC3 at line 1 column 21\n"},
        // 200,000 levels, in a value the reader skips: refused at the depth
        // limit, with no stack growing per level.
        InputCase{"JsonDeepInSkippedValue", true,
                  "[{\"frame\": 0, \"skip\": " + nested(200000) +
                      ", \"cluster_radius\": 0, \"fd\": 0, \"position\": [0, 0]}]",
                  "Failed to read json: nested more than 127 levels deep at line 1 column 148\n"},
        InputCase{"JsonDeepAsRecords", true, nested(200000),
                  "Failed to read json: invalid type: sequence, expected u64 at line 1 column 3\n"},
        InputCase{"JsonJustAbove32Bits", true, "[[0, 0, 0, [2147483648, 0]]]",
                  "Failed to read json: invalid value: integer `2147483648`, expected i32 at line "
                  "1 column 22\n"},
        InputCase{"JsonJustBelow32Bits", true, "[[0, 0, 0, {\"y\": -2147483649, \"x\": 0}]]",
                  "Failed to read json: invalid value: integer `-2147483649`, expected i32 at "
                  "line 1 column 28\n"},
        InputCase{"CsvReadAsJson", true, "x,y\n0,0\n1,0\n",
                  "Failed to read json: unexpected character `x` at line 1 column 1\n"}),
    [](const testing::TestParamInfo<InputCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Runs stopped by SIGINT.

// `model` creates its output only at the export, after the whole simulation:
// a run interrupted before that leaves no file at all.
TEST(Interrupted, ModelRunLeavesNoFile) {
  for (const std::string program : {"model", "model-2d"}) {
    SCOPED_TRACE(program);
    TempDir dir;
    Child child(program, {"1", "100000000", "0.000001", "a.csv"}, dir.path());
    const std::string start = model_start(program, "1", "100000000", "1e-6", "a.csv");
    ASSERT_TRUE(child.wait_until([&] { return child.out() == start; }, 30)) << child.out();
    child.send(SIGINT);
    const Ended end = child.wait(30);
    EXPECT_FALSE(end.timed_out);
    EXPECT_EQ(end.signal, SIGINT);
    EXPECT_EQ(child.out(), start);
    EXPECT_EQ(child.err(), "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a file was left behind";
  }
}

// `clustra` creates (or empties) its output when the engine is built and
// writes it only at the end: an interrupted run leaves the empty file.
TEST(Interrupted, ClustraRunLeavesItsEmptyFile) {
  for (const auto& program : kClustra) {
    SCOPED_TRACE(program);
    TempDir dir;
    write_file(dir / "out.csv", "an older aggregate\n");
    // A probability this small keeps the run going far longer than the test.
    Child child(program, clustra_args(program, "1", "2000000000", "0.000001", "out.csv"),
                dir.path());
    ASSERT_TRUE(child.wait_until(
        [&] { return child.err() == clustra_start("1") && read_file(dir / "out.csv") == ""; }, 30))
        << child.err();
    child.send(SIGINT);
    const Ended end = child.wait(30);
    EXPECT_FALSE(end.timed_out);
    EXPECT_EQ(end.signal, SIGINT);
    EXPECT_EQ(child.out(), "");
    EXPECT_EQ(child.err(), clustra_start("1"));
    EXPECT_EQ(read_file(dir / "out.csv"), "");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.csv"});
  }
}

// ---------------------------------------------------------------------------
// Memory that cannot be had: an address-space limit stands for a host that
// lends no more. What a program needs before its work begins depends on the
// host's libraries, so each case first finds the smallest limit, in whole MiB,
// under which the program does a run that needs next to nothing, and gives the
// real run 1 MiB more than that: far less than its work needs.

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // the shadow memory alone is terabytes of address space
#else
constexpr bool kSanitized = false;
#endif

constexpr rlim_t kMiB = rlim_t{1} << 20;

using Files = std::map<std::string, std::string>;

void put_files(const TempDir& dir, const Files& files) {
  for (const auto& [name, content] : files) write_file(dir / name, content);
}

// The smallest limit, in whole MiB up to 1 GiB, under which `program args`
// exits with status 0 in a folder holding `files`.
rlim_t smallest_working_limit(const std::string& program, const std::vector<std::string>& args,
                              const Files& files) {
  const auto works = [&](rlim_t mib) {
    TempDir dir;
    put_files(dir, files);
    Child child(program, args, dir.path(), std::nullopt, mib * kMiB);
    return child.wait(60).status == 0;
  };
  rlim_t fails = 0, passes = 1024;
  if (!works(passes)) return 0;
  while (passes - fails > 1) {
    const rlim_t mid = fails + (passes - fails) / 2;
    (works(mid) ? passes : fails) = mid;
  }
  return passes * kMiB;
}

struct MemoryCase {
  std::string what;
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> light_args;  // a run that needs next to nothing
  Files files;
  int status;
  std::string out;
  std::string err_before;  // standard error before the report
  std::string output;      // the output file
  // What the output file holds afterwards; nullopt: it must not exist.
  std::optional<std::string> left = std::nullopt;
};

void check_memory_case(const MemoryCase& c) {
  SCOPED_TRACE(c.what);
  const rlim_t light = smallest_working_limit(c.program, c.light_args, c.files);
  ASSERT_GT(light, 0u) << "the light run fails under every limit";
  TempDir dir;
  put_files(dir, c.files);
  Child child(c.program, c.args, dir.path(), std::nullopt, light + kMiB);
  const Ended end = child.wait(60);
  EXPECT_FALSE(end.timed_out);
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.status, c.status);
  EXPECT_EQ(child.out(), c.out);
  const std::string& err = child.err();
  ASSERT_EQ(err.substr(0, c.err_before.size()), c.err_before) << err;
  EXPECT_TRUE(std::regex_match(err.substr(c.err_before.size()),
                               std::regex("memory allocation of [1-9][0-9]* bytes failed\n")))
      << err;
  EXPECT_EQ(read_file(dir / c.output), c.left);
}

// Half a million points: 4 MB of coordinates, beyond the 1 MiB to spare.
std::string many_positions() {
  std::string text = "x,y\n";
  for (int i = 0; i < 500000; ++i)
    text += std::to_string(i % 1000) + "," + std::to_string(i / 1000) + "\n";
  return text;
}

std::string many_records() {
  std::string text = "[";
  for (int i = 0; i < 500000; ++i) {
    if (i > 0) text += ',';
    text += "[0,0,0,[";
    text += std::to_string(i % 1000);
    text += ',';
    text += std::to_string(i / 1000);
    text += "]]";
  }
  return text + "]";
}

TEST(Memory, ToolsReportsPointsThatDoNotFit) {
  if (kSanitized) GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
  const std::string few = "x,y\n0,0\n1,0\n2,0\n";
  const std::string few_records = "[[0,0,0,[0,0]],[0,0,0,[1,0]],[0,0,0,[2,0]]]";
  const std::vector<MemoryCase> cases = {
      {"positions file",
       "tools",
       {"box-count", "in.csv", "fd.csv"},
       {"box-count", "few.csv", "few-fd.csv"},
       {{"in.csv", many_positions()}, {"few.csv", few}},
       101,
       "",
       tools_echo("Positions", "in.csv", "fd.csv"),
       "fd.csv"},
      {"full-data JSON history",
       "tools",
       {"box-count", "-f", "full-data-json", "in.json", "fd.csv"},
       {"box-count", "-f", "full-data-json", "few.json", "few-fd.csv"},
       {{"in.json", many_records()}, {"few.json", few_records}},
       101,
       "",
       tools_echo("FullDataJson", "in.json", "fd.csv"),
       "fd.csv"},
  };
  for (const auto& c : cases) check_memory_case(c);
}

// The cubic programs under a tight limit: the pages of the lattice a real run
// writes cannot be had. clustra has created its output at the start and leaves
// it empty, as an interrupted run does.
TEST(Memory, CubicRunsReportPagesThatCannotBeHad) {
  if (kSanitized) GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
  std::vector<MemoryCase> cases = {
      {"model",
       "model",
       {"--dim", "3", "7", "5000", "1", "a.csv"},
       {"--dim", "3", "7", "1", "1", "light.csv"},
       {},
       101,
       "Running: Cli { dim: 3, seed: 7, max_particles: 5000, stick_probability: 1.0, csv_path: "
       "\"a.csv\" }\n",
       "",
       "a.csv"},
  };
  for (const std::string program : {"clustra-d3-face", "clustra-d3-moore"})
    cases.push_back({program,
                     program,
                     {"3", "3000", "1", "out.csv"},
                     {"3", "1", "1", "light.csv"},
                     {},
                     1,
                     "",
                     clustra_start("3"),
                     "out.csv",
                     ""});
  for (const auto& c : cases) check_memory_case(c);
}

// The cubic programs under a limit of 256 MiB, as batch systems and login
// nodes set: the lattice is 4 GB of cells, but a run takes only the pages it
// writes, so it goes through and writes the same file as without the limit.
TEST(Memory, CubicRunsFitInAQuarterGigabyte) {
  if (kSanitized) GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
  struct Run {
    std::string program;
    std::vector<std::string> args;
    std::string output;
  };
  const std::vector<Run> runs = {
      {"model", {"--dim", "3", "7", "5000", "1", "a.csv"}, "a.csv"},
      {"clustra-d3-face", {"3", "2000", "1", "out.csv"}, "out.csv"},
      {"clustra-d3-moore", {"3", "3000", "1", "out.csv"}, "out.csv"},
  };
  // All runs at once, each with and without the limit.
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<std::unique_ptr<Child>> children;
  for (const auto& run : runs) {
    for (const bool limited : {false, true}) {
      dirs.push_back(std::make_unique<TempDir>());
      children.push_back(
          std::make_unique<Child>(run.program, run.args, dirs.back()->path(), std::nullopt,
                                  limited ? std::optional<rlim_t>(256 * kMiB) : std::nullopt));
    }
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(runs[i].program);
    Child& free_run = *children[2 * i];
    Child& limited_run = *children[2 * i + 1];
    const Ended free_end = free_run.wait(60);
    const Ended limited_end = limited_run.wait(60);
    ASSERT_EQ(free_end.status, 0) << free_run.err();
    EXPECT_EQ(limited_end.status, 0) << limited_run.err();
    EXPECT_EQ(limited_run.out(), free_run.out());
    EXPECT_EQ(limited_run.err(), free_run.err());
    const auto expected = read_file(*dirs[2 * i] / runs[i].output);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(read_file(*dirs[2 * i + 1] / runs[i].output), expected);
  }
}

// ---------------------------------------------------------------------------
// A reader that has gone away: standard output is a pipe nobody reads, and the
// output path leads to it. The programs start with SIGPIPE at its default
// action (the runner restores it) and still end with a failure report.

TEST(ClosedPipe, ClustraOutputToAGoneReaderIsAWriteFailure) {
  for (const auto& program : kClustra) {
    SCOPED_TRACE(program);
    TempDir dir;
    const std::string exe = (testsupport::bin_dir() / program).string();
    std::string call = "\"$0\" 1 3 ";
    if (has_probability(program)) call += "1 ";
    const auto r = testsupport::run_program(
        "/bin/sh",
        {"-c", "( sleep 0.2; " + call + "/dev/stdout; echo \"status $?\" >&2 ) | true", exe}, [&] {
          testsupport::RunOptions options;
          options.cwd = dir.path();
          options.timeout_seconds = 60;
          return options;
        }());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, clustra_start("1") + "Failed to write '/dev/stdout': Broken pipe\nstatus 1\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

}  // namespace
