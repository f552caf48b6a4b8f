// real_point<D>: a particle centre or a walker of the continuum, D = 2 or 3
// doubles, with the few vector operations the walk needs. Every sum runs in
// coordinate order and every operation is rounded on its own (the build has
// no contraction), so the same inputs give the same bits on every machine.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace dla::continuum {

template <int D>
using real_point = std::array<double, D>;

template <int D>
constexpr double dot(const real_point<D>& a, const real_point<D>& b) {
  double s = a[0] * b[0];
  for (std::size_t k = 1; k < D; ++k) s += a[k] * b[k];
  return s;
}

template <int D>
constexpr double norm2(const real_point<D>& a) {
  return dot<D>(a, a);
}

template <std::size_t N>
constexpr std::array<double, N> operator+(const std::array<double, N>& a,
                                          const std::array<double, N>& b) {
  std::array<double, N> r;
  for (std::size_t k = 0; k < N; ++k) r[k] = a[k] + b[k];
  return r;
}

template <std::size_t N>
constexpr std::array<double, N> operator-(const std::array<double, N>& a,
                                          const std::array<double, N>& b) {
  std::array<double, N> r;
  for (std::size_t k = 0; k < N; ++k) r[k] = a[k] - b[k];
  return r;
}

template <std::size_t N>
constexpr std::array<double, N> operator*(double s, const std::array<double, N>& a) {
  std::array<double, N> r;
  for (std::size_t k = 0; k < N; ++k) r[k] = s * a[k];
  return r;
}

template <int D>
double distance2(const real_point<D>& a, const real_point<D>& b) {
  return norm2<D>(a - b);
}

}  // namespace dla::continuum
