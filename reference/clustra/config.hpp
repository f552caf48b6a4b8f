// The build configuration of clustra. Each executable is compiled with exactly
// one of CLUSTRA_D3_FACE, CLUSTRA_D3_MOORE, CLUSTRA_D2_ALWAYS or CLUSTRA_D2_PROB
// defined; everything that differs between the four lives in this header, so
// the engine and the entry are written once.
#pragma once

#if defined(CLUSTRA_D3_FACE) + defined(CLUSTRA_D3_MOORE) + defined(CLUSTRA_D2_ALWAYS) + \
        defined(CLUSTRA_D2_PROB) !=                                                     \
    1
#error "define exactly one of CLUSTRA_D3_FACE, CLUSTRA_D3_MOORE, CLUSTRA_D2_ALWAYS, CLUSTRA_D2_PROB"
#endif

namespace clustra::config {

#if defined(CLUSTRA_D3_FACE)
inline constexpr const char* name = "d3-face";
inline constexpr int dim = 3;
inline constexpr int stepDirections = 6;
inline constexpr bool stickAlways = false;
#elif defined(CLUSTRA_D3_MOORE)
inline constexpr const char* name = "d3-moore";
inline constexpr int dim = 3;
inline constexpr int stepDirections = 26;
inline constexpr bool stickAlways = false;
#elif defined(CLUSTRA_D2_ALWAYS)
inline constexpr const char* name = "d2-always";
inline constexpr int dim = 2;
inline constexpr int stepDirections = 4;
inline constexpr bool stickAlways = true;
#else
inline constexpr const char* name = "d2-prob";
inline constexpr int dim = 2;
inline constexpr int stepDirections = 4;
inline constexpr bool stickAlways = false;
#endif

// Walker steps over all 26 neighbours add the offset to every coordinate (so a
// negative zero becomes +0 on the first step); the face-step configurations
// change one coordinate and copy the others unchanged.
inline constexpr bool mooreSteps = stepDirections == 26;

// Contact tests always look at the face neighbours: 2 per axis.
inline constexpr int contactDirections = 2 * dim;

// The probabilistic configurations take a stick probability on the command line.
inline constexpr bool hasStickProbability = !stickAlways;

}  // namespace clustra::config
