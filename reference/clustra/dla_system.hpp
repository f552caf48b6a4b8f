// DLASystem, the aggregation engine of clustra. It grows one aggregate on the
// lattice of the build configuration (config.hpp): walkers are launched on the
// add circle, step one lattice cell per update, are discarded beyond the kill
// circle and stick on contact with the aggregate. The entry (clustra.cpp)
// builds one engine, seeds it, calls update() until `running` clears and then
// exportData().
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <type_traits>
#include <vector>

#include "clustra/config.hpp"
#include "clustra/io_status.hpp"
#include "clustra/kill_threshold.hpp"
#include "clustra/neighbours.hpp"
#include "clustra/occupancy_grid.hpp"
#include "clustra/paged_occupancy_grid.hpp"
#include "clustra/particle.hpp"
#include "clustra/rnd.hpp"

namespace clustra {

class DLASystem {
 public:
  static constexpr int gridSize = neighbours::gridSize;
  static constexpr int indexOffset = 800;
  static constexpr double stopLimit = 800.0;  // half the grid's width
  static constexpr double stopMargin = 2.0;
  static constexpr double resetAddCircle = 10.0;
  static constexpr double minimumGap = 5.0;
  static constexpr double pi = 3.141592653589793;

  // Writes "creating system, gridSize 1600" to the error stream, places the
  // seed particle at the origin and creates (or truncates) the CSV file. A file
  // that cannot be opened is reported by csvStatus(), not here.
#if defined(CLUSTRA_D2_ALWAYS)
  DLASystem(int maxParticles, std::string csvPath);
#else
  DLASystem(int maxParticles, const std::string& csvPath, double stickProbability);
#endif
  // Writes "deleting system" to the error stream.
  ~DLASystem();
  DLASystem(const DLASystem&) = delete;
  DLASystem& operator=(const DLASystem&) = delete;

  void setSeed(int seed) {
    rgen.setSeed(seed);
  }

  // One step of the run: move the walker, launch one, or end the run.
  // update() runs once per walker step, millions of times a run: it and the
  // step are inlined into the caller's loop.
  [[gnu::always_inline]] inline void update();
  [[gnu::always_inline]] inline void moveLastParticle();
  // Launches a walker on the add circle; false (after a "FAIL" line) when the
  // launch cell is taken and nothing was added.
  bool addParticleOnAddCircle();
  int checkStick();
  void updateClusterRadius(const double* pos);
  int checkStop();
  void setPosNeighbour(double* out, const double* pos, int dir) const;
  double distanceFromOrigin(const double* pos) const {
    return std::sqrt(squaredDistance(pos));
  }
  void setGrid(const double* pos, int value) {
    grid.set(cellIndex(pos), static_cast<std::uint8_t>(value));
  }
  int readGrid(const double* pos) const {
    return grid.get(cellIndex(pos));
  }
  void addParticle(const double* pos);
  void clearParticles();
  void Reset();
  void setParticleActive() {
    particleActive = 1;
  }
  void setParticleInactive() {
    particleActive = 0;
  }

  // Writes the header and one line per particle, each line flushed; stops at
  // the first line that cannot be written and returns its error.
  IoStatus exportData();
  // Whether the CSV file was opened, and the system's error when not.
  IoStatus csvStatus() const {
    return openStatus;
  }

  // The particles: the seed at the origin, the stuck particles in the order
  // they stuck, then the walker while one is in flight.
  std::vector<Particle> particleList;
  int numParticles = 0;
#if !defined(CLUSTRA_D2_ALWAYS)
  double stickProbability = 0.0;
#endif
  double clusterRadius = 0.0;
  double addCircle = resetAddCircle;
  double killCircle = 2.0 * resetAddCircle;
  // The square grid (2.5 MB) is one flat mapping; the cubic one is paged.
  std::conditional_t<config::dim == 3, PagedOccupancyGrid, OccupancyGrid> grid;
  rnd rgen;
  std::ofstream csvFile;
  int maxParticles = 0;
  double addRatio = 1.2;
  double killRatio = 1.7;
  bool running = false;
  int particleActive = 0;

 private:
  // The cell of a position: each coordinate plus 800, truncated toward zero.
  static std::size_t cellIndex(const double* pos) {
    std::size_t index = 0;
    for (int k = 0; k < config::dim; ++k)
      index = index * gridSize + static_cast<std::size_t>(static_cast<int>(pos[k] + indexOffset));
    return index;
  }
  // (x*x + y*y) + z*z: exact on integral coordinates.
  static double squaredDistance(const double* pos) {
    double sum = pos[0] * pos[0];
    for (int k = 1; k < config::dim; ++k) sum = sum + pos[k] * pos[k];
    return sum;
  }
  // The smallest integral squared distance beyond killCircle, recomputed
  // whenever killCircle has changed since the last step.
  double killThresholdSquared();
  [[gnu::always_inline]] inline int checkStickAt(std::size_t walkerCell);

  IoStatus openStatus;
  double thresholdCircle = -1.0;
  double thresholdSquared = 0.0;
};

// The operations of every walker step, defined here so that a run loop can
// inline them.

inline void DLASystem::update() {
  if (particleActive == 1) {
    moveLastParticle();
  } else if (numParticles < maxParticles) {
    // Only a walker that was actually added is in flight; otherwise the next
    // step would move the newest stuck particle.
    if (addParticleOnAddCircle()) setParticleActive();
  } else {
    running = false;
  }
}

inline double DLASystem::killThresholdSquared() {
  if (killCircle != thresholdCircle) {
    thresholdCircle = killCircle;
    thresholdSquared = killThreshold(killCircle);
  }
  return thresholdSquared;
}

inline void DLASystem::moveLastParticle() {
  const int dir = rgen.randomInt(config::stepDirections);
  double* walker = particleList.back().pos;

  // The candidate, as setPosNeighbour forms it: face steps change one
  // coordinate (x - 1.0 and x + (-1.0) are the same double) and keep the
  // others bit for bit, negative zero included; steps over all 26 neighbours
  // add an offset to each coordinate.
  double cand[config::dim];
  if constexpr (config::mooreSteps) {
    for (int k = 0; k < config::dim; ++k) cand[k] = walker[k] + neighbours::mooreOffsets[dir][k];
  } else {
    // The changed coordinate is picked and merged back by bit masks: a
    // conditional or an index by the random axis here costs a mispredicted
    // branch or a reload of the coordinates just stored.
    std::uint64_t bits[config::dim];
    std::uint64_t along = 0;
    for (int k = 0; k < config::dim; ++k) {
      bits[k] = std::bit_cast<std::uint64_t>(walker[k]);
      along |= bits[k] & neighbours::steps.changes[dir][k];
    }
    const auto moved =
        std::bit_cast<std::uint64_t>(std::bit_cast<double>(along) + neighbours::steps.delta[dir]);
    for (int k = 0; k < config::dim; ++k) {
      const std::uint64_t m = neighbours::steps.changes[dir][k];
      cand[k] = std::bit_cast<double>((moved & m) | (bits[k] & ~m));
    }
  }

  // The kill test comes first: a step towards an occupied cell beyond the kill
  // circle still discards the walker. Same result as
  // distanceFromOrigin(cand) > killCircle, without the square root.
  const std::size_t walkerCell = cellIndex(walker);
  if (squaredDistance(cand) >= killThresholdSquared()) {
    grid.set(walkerCell, 0);
    particleList.pop_back();
    numParticles -= 1;
    setParticleInactive();
    return;
  }

  // Coordinates are integral and inside the grid, so the candidate's cell is
  // the walker's cell moved by the direction's index distance.
  const std::size_t candCell = walkerCell + neighbours::steps.cell[dir];
  if (grid.get(candCell) != 0) {
    if constexpr (config::stickAlways) {
      std::cerr << "reject " << dir << '\n' << walker[0] << " " << walker[1] << std::endl;
    }
    return;
  }

  grid.set(walkerCell, 0);
  std::copy_n(cand, config::dim, walker);
  grid.set(candCell, 1);

  if (checkStickAt(candCell) == 1) {
    setParticleInactive();
    updateClusterRadius(walker);
  }
}

inline int DLASystem::checkStickAt(std::size_t walkerCell) {
#if defined(CLUSTRA_D2_ALWAYS)
  // All neighbours are examined; no draw is made.
  int found = 0;
  for (int d = 0; d < config::contactDirections; ++d)
    if (grid.get(walkerCell + neighbours::contacts.cell[d]) == 1) found = 1;
  return found;
#else
  // One unit draw per occupied neighbour, until one succeeds.
  for (int d = 0; d < config::contactDirections; ++d) {
    if (grid.get(walkerCell + neighbours::contacts.cell[d]) == 1 &&
        rgen.random01() < stickProbability)
      return 1;
  }
  return 0;
#endif
}

}  // namespace clustra
