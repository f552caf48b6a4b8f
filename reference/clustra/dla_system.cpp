/*
 * Covers the rarer events of a run: setup, launching, widening the circles after a stick, stopping
 * and export; the per-step code is inline in the header. The particle list and the grid describe
 * the same cells, so addParticle updates both. A stick leads through updateClusterRadius to
 * checkStop, which can clear running and so end the caller's loop before exportData writes the
 * list.
 */
#include "clustra/dla_system.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iostream>

namespace clustra {
namespace {

constexpr std::size_t cellCount() {
  std::size_t n = 1;
  for (int k = 0; k < config::dim; ++k) n *= DLASystem::gridSize;
  return n;
}

// The sum is taken in long long so that the largest int does not overflow. Zero or a negative
// count still reserves 2 entries, and 100000 is capped at 65536.
std::size_t initialCapacity(int maxParticles) {
  // Room for the whole aggregate and its walker up to a modest size; beyond
  // that the list grows as particles stick (never on a plain step).
  const long long wanted = std::max(maxParticles, 1) + 1LL;
  return static_cast<std::size_t>(std::min(wanted, 1LL << 16));
}

}  // namespace

#if defined(CLUSTRA_D2_ALWAYS)
DLASystem::DLASystem(int maxParticles_, std::string csvPath)
#else
DLASystem::DLASystem(int maxParticles_, const std::string& csvPath, double stickProbability_)
#endif
{
  std::cerr << "creating system, gridSize " << gridSize << std::endl;
  numParticles = 0;
  maxParticles = maxParticles_;
#if !defined(CLUSTRA_D2_ALWAYS)
  stickProbability = stickProbability_;
#endif
  grid = decltype(grid)(cellCount());
  particleList.reserve(initialCapacity(maxParticles));
  // Needs the sized grid, since it marks the origin's cell.
  Reset();
  addRatio = 1.2;
  killRatio = 1.7;
  errno = 0;
  csvFile.open(csvPath);
  if (!csvFile.is_open()) openStatus = IoStatus{errno != 0 ? errno : EIO};
}

DLASystem::~DLASystem() {
  std::cerr << "deleting system" << std::endl;
  clearParticles();
  if (csvFile.is_open()) {
    csvFile.flush();
    csvFile.close();
  }
}

bool DLASystem::addParticleOnAddCircle() {
  double pos[config::dim];
  if constexpr (config::dim == 3) {
    const double u1 = rgen.random01();
    const double u2 = rgen.random01();
    const double theta = u1 * pi;
    const double phi = (u2 * 2.0) * pi;
    pos[0] = std::ceil((addCircle * std::sin(theta)) * std::cos(phi));
    pos[1] = std::ceil((addCircle * std::sin(theta)) * std::sin(phi));
    pos[2] = std::ceil(addCircle * std::cos(theta));
  } else {
    const double u = rgen.random01();
    const double theta = (u * 2.0) * pi;
    // Rounding up gives the integral coordinates that cell arithmetic relies on. With u = 0.125
    // and addCircle 10 both values are 7.07 and become 8, so the walker starts 11.3 from the
    // origin, still inside the kill circle of 20.
    pos[0] = std::ceil(addCircle * std::cos(theta));
    pos[1] = std::ceil(addCircle * std::sin(theta));
  }
  if (readGrid(pos) != 0) {
    std::cerr << "FAIL " << pos[0] << " " << pos[1] << std::endl;
    return false;
  }
  addParticle(pos);
  return true;
}

int DLASystem::checkStick() {
  return checkStickAt(cellIndex(particleList.back().pos));
}

void DLASystem::updateClusterRadius(const double* pos) {
  const double d = distanceFromOrigin(pos);
  if (!(d > clusterRadius)) return;
  clusterRadius = d;
  double a = clusterRadius * addRatio;
  // The gap rule wins below radius 25: radius 6 gives 7.2, raised to 11, and a kill circle of
  // 18.7.
  if (a < clusterRadius + minimumGap) a = clusterRadius + minimumGap;
  if (addCircle < a) {
    addCircle = a;
    killCircle = killRatio * addCircle;
  }
  checkStop();
}

int DLASystem::checkStop() {
  // Stopping once killCircle reaches 798 keeps walkers and their neighbours within the grid's -800
  // to 799. Radius 392 gives 799.68 and stops; 391 gives 797.64 and runs on.
  if (killCircle + stopMargin >= stopLimit) {
    running = false;
    std::cerr << "STOP" << std::endl;
    return 1;
  }
  return 0;
}

void DLASystem::setPosNeighbour(double* out, const double* pos, int dir) const {
  if (dir < 0 || dir >= config::stepDirections) return;
  if constexpr (config::mooreSteps) {
    // Every coordinate gets its offset added, 0 included.
    for (int k = 0; k < config::dim; ++k) out[k] = pos[k] + neighbours::mooreOffsets[dir][k];
  } else {
    // Only the coordinate along the step changes; the others are copied, so
    // a negative zero survives until the walker moves along its axis.
    std::copy_n(pos, config::dim, out);
    const int axis = dir / 2;
    out[axis] = dir % 2 == 0 ? pos[axis] + 1.0 : pos[axis] - 1.0;
  }
}

void DLASystem::addParticle(const double* pos) {
  particleList.emplace_back(pos);
  numParticles += 1;
  setGrid(pos, 1);
}

void DLASystem::clearParticles() {
  particleList.clear();
  numParticles = 0;
}

void DLASystem::Reset() {
  running = false;
  clearParticles();
  particleActive = 0;
  // clearParticles leaves cells marked, so the grid is wiped here, before the seed is added, or
  // the seed's own cell would be lost.
  grid.clear();
  addCircle = resetAddCircle;
  killCircle = 2.0 * addCircle;
  clusterRadius = 0.0;
  const double origin[config::dim] = {};
  addParticle(origin);
}

IoStatus DLASystem::exportData() {
  const auto flushed = [this]() -> IoStatus {
    errno = 0;
    // Buffered write errors surface at this flush, so a full disk is caught at the line that hit
    // it.
    csvFile << std::endl;
    if (!csvFile) return IoStatus{errno != 0 ? errno : EIO};
    return {};
  };
  csvFile << (config::dim == 3 ? "x,y,z" : "x,y");
  if (IoStatus s = flushed(); !s.ok()) return s;
  for (const Particle& p : particleList) {
    csvFile << p.pos[0];
    for (int k = 1; k < config::dim; ++k) csvFile << ',' << p.pos[k];
    if (IoStatus s = flushed(); !s.ok()) return s;
  }
  return {};
}

}  // namespace clustra
