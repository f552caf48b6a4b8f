// Where a Brownian walker outside the release circle (2D) or sphere (3D) of
// radius R, at distance r > R from the centre, first meets it: the exact
// hitting laws that replace a kill circle. Nothing is lost by letting the
// walker wander off, and nothing is biased by cutting its path short.
//
// 2D: the walk is recurrent and always comes back. The hitting point has the
// exterior Poisson kernel as density in the angle theta from the walker's
// direction,
//     (r^2 - R^2) / (2 pi (r^2 + R^2 - 2 r R cos theta)),
// the interior kernel of the image point a = (R / r) * (unit direction) on the
// unit circle. It is drawn exactly as the Moebius map z -> (z + a) / (1 +
// conj(a) z) of a uniform point z of the unit circle, which carries the
// harmonic measure of the centre to that of a. Draws: those of one
// direction<2>.
//
// 3D: the walker comes back with probability R / r (else it escapes for good)
// and then meets the sphere with density in the angle gamma from its
// direction proportional to
//     (r^2 - R^2) / (r^2 + R^2 - 2 r R cos gamma)^(3/2).
// With t = cos gamma the law of t inverts in closed form:
//     (r^2 + R^2 - 2 r R t)^(-1/2) = 1/(r + R) + u (1/(r - R) - 1/(r + R)),
// u uniform; the azimuth about the walker's direction is uniform. Draws: one
// for the return test (returns when u r < R), one for t, then those of one
// direction<2> for the azimuth.
#pragma once

#include <optional>

#include "dla/continuum/vec.hpp"
#include "dla/random/random_source.hpp"

namespace dla::continuum {

// The point of the circle of radius `radius` about the origin where a walker
// at `from` (|from| > radius) first meets it.
real_point<2> return_to_circle(const real_point<2>& from, double radius, random::RandomSource&);

// The point of the sphere of radius `radius` about the origin where a walker
// at `from` (|from| > radius) first meets it, or nothing when it escapes.
std::optional<real_point<3>> return_to_sphere(const real_point<3>& from, double radius,
                                              random::RandomSource&);

}  // namespace dla::continuum
