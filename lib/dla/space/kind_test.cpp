// The kinds table: its rows as the files and messages spell them, the
// lookups from a dimension, and the dispatch reaching each row's types.
#include "dla/space/kind.hpp"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "dla/space/kind_types.hpp"

namespace dla::space {
namespace {

// Checks the kinds table from three sides: the values in each row, the lookups that lead back to a
// row from a space, dimension or header, and the types visit_kind reaches. Expected values are
// written out by hand in the first test, while later ones loop over the table itself, so a new row
// joins those loops without an edit. The rule names are checked by a round trip through both
// directions.
TEST(Kinds, EachRowNamesItsKindAsTheFilesDo) {
  struct expected_row {
    kind k;
    const char* space;
    const char* name;
    int dim;
    std::string header;
    bool octant;
    bool walks;  // whether --walk names its walks
  };
  for (const expected_row& e : {
           expected_row{kind::square, "lattice", "square lattice", 2, "x,y", false, true},
           expected_row{kind::cubic, "lattice", "cubic lattice", 3, "r0,r1,r2", true, true},
           expected_row{kind::continuum_2d, "continuum", "off the lattice in 2D", 2, "x,y", false,
                        false},
           expected_row{kind::continuum_3d, "continuum", "off the lattice in 3D", 3, "x,y,z", false,
                        false},
       }) {
    const kind_row& r = row(e.k);
    EXPECT_EQ(r.id, e.k);
    EXPECT_EQ(r.space, e.space);
    EXPECT_EQ(r.space_name, e.name);
    EXPECT_EQ(r.dim, e.dim);
    // Joined here from column_names() rather than by column_header(), so the cut to the first dim
    // columns is tested on its own.
    std::string header;
    for (std::string_view c : r.column_names()) {
      if (!header.empty()) header += ',';
      header += c;
    }
    EXPECT_EQ(header, e.header);
    EXPECT_TRUE(r.allows(release_rule::sphere));
    EXPECT_EQ(r.allows(release_rule::octant), e.octant);
    EXPECT_EQ(r.releases[0], release_rule::sphere) << "the default release comes first";
    EXPECT_EQ(r.allows(walk_rule::steps), e.walks);
    EXPECT_EQ(r.allows(walk_rule::jumps), e.walks);
    EXPECT_TRUE(r.allows(r.own_release)) << "model's rule is one a run may choose";
    EXPECT_EQ(kind_of(e.space, e.dim), e.k);
    EXPECT_EQ(r.on_lattice(), std::string_view(e.space) == "lattice");
    // A continuum row borrows its particle bound from a lattice; continuum_3d names cubic, and
    // both have dim 3.
    EXPECT_EQ(row(r.bound_of).dim, r.dim) << "held to the bound of its dimension's lattice";
  }
  EXPECT_EQ(lattice_of_dim(2), kind::square);
  EXPECT_EQ(lattice_of_dim(3), kind::cubic);
  // Dimensions just outside the table's 2 and 3, plus 0, must find no row.
  for (int dim : {0, 1, 4}) {
    EXPECT_EQ(lattice_of_dim(dim), std::nullopt);
    EXPECT_EQ(kind_of("continuum", dim), std::nullopt);
  }
  EXPECT_EQ(kind_of("Continuum", 2), std::nullopt);
}

TEST(Kinds, TheDispatchReachesEachRowsTypes) {
  for (const kind_row& r : kinds) {
    // Derives the dimension from the point type alone, so a kind wired to the wrong type in
    // kind_types.hpp shows up as a mismatch with its row. Each branch casts to int because
    // visit_kind needs one return type across all its cases.
    const int coordinates = visit_kind(r.id, [](auto k) {
      using point = point_of<decltype(k)::value>;
      if constexpr (row(decltype(k)::value).on_lattice()) {
        // A lattice point has two directions per axis, so the square lattice gives 4 / 2 = 2 and
        // the cubic one 6 / 2 = 3.
        return static_cast<int>(point::direction_count / 2);
      } else {
        return static_cast<int>(std::tuple_size_v<point>);
      }
    });
    EXPECT_EQ(coordinates, r.dim) << r.name;
  }
}

TEST(Kinds, HeadersAndSpacesFindTheirRows) {
  // One header, two kinds: the coordinate type tells the square lattice's
  // "x,y" from the plane's.
  EXPECT_EQ(kind_of_header("x,y", coordinate_type::integer), kind::square);
  EXPECT_EQ(kind_of_header("x,y", coordinate_type::real), kind::continuum_2d);
  EXPECT_EQ(kind_of_header("r0,r1,r2", coordinate_type::integer), kind::cubic);
  EXPECT_EQ(kind_of_header("x,y,z", coordinate_type::real), kind::continuum_3d);
  // The cubic header with the wrong coordinate type: both must match the same row.
  EXPECT_EQ(kind_of_header("r0,r1,r2", coordinate_type::real), std::nullopt);
  // The unused third column of a 2D row is an empty string; joining all three columns would give
  // exactly this "x,y,", so it must not be found.
  EXPECT_EQ(kind_of_header("x,y,", coordinate_type::real), std::nullopt);
  // kind_of_header returns the first match, so this round trip fails if two rows ever share both
  // header and coordinate type.
  for (const kind_row& r : kinds) {
    EXPECT_EQ(kind_of_header(column_header(r.id), r.coordinates), r.id) << column_header(r.id);
  }
  EXPECT_EQ(space_names(), (std::vector<std::string_view>{"lattice", "continuum"}));
  // The holder of one value per off-lattice kind has one alternative each.
  using held = variant_over_kinds<coordinate_type::real, point_of>::type;
  // Checks the order of the alternatives too: it must follow the table.
  static_assert(
      std::is_same_v<held,
                     std::variant<point_of<kind::continuum_2d>, point_of<kind::continuum_3d>>>);
}

TEST(Kinds, RuleNamesReadBack) {
  for (release_rule r : {release_rule::sphere, release_rule::octant}) {
    EXPECT_EQ(release_from_name(release_name(r)), r);
  }
  EXPECT_EQ(release_from_name("Sphere"), std::nullopt);
  for (walk_rule w : {walk_rule::steps, walk_rule::jumps}) {
    EXPECT_EQ(walk_from_name(walk_name(w)), w);
  }
  EXPECT_EQ(walk_from_name("hops"), std::nullopt);
}

}  // namespace
}  // namespace dla::space
