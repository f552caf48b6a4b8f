// The two instantiations of the nearest-particle index (nearest_index.hpp).
#include "dla/continuum/nearest_index.hpp"

namespace dla::continuum {

template class nearest_index<2>;
template class nearest_index<3>;

}  // namespace dla::continuum
