// The kinds table: its rows as the files and messages spell them, the
// lookups from a dimension, and the dispatch reaching each row's types.
#include "dla/space/kind.hpp"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "dla/space/kind_types.hpp"

namespace dla::space {
namespace {

TEST(Kinds, EachRowNamesItsKindAsTheFilesDo) {
  struct expected_row {
    kind k;
    const char* name;
    int dim;
    std::string header;
    bool octant;
  };
  for (const expected_row& e : {expected_row{kind::square, "square lattice", 2, "x,y", false},
                                expected_row{kind::cubic, "cubic lattice", 3, "r0,r1,r2", true}}) {
    const kind_row& r = row(e.k);
    EXPECT_EQ(r.id, e.k);
    EXPECT_EQ(r.space_name, e.name);
    EXPECT_EQ(r.dim, e.dim);
    std::string header;
    for (std::string_view c : r.column_names()) {
      if (!header.empty()) header += ',';
      header += c;
    }
    EXPECT_EQ(header, e.header);
    EXPECT_TRUE(r.allows(release_rule::sphere));
    EXPECT_EQ(r.allows(release_rule::octant), e.octant);
    EXPECT_EQ(r.releases[0], release_rule::sphere) << "the default release comes first";
    EXPECT_TRUE(r.allows(walk_rule::steps));
    EXPECT_TRUE(r.allows(r.own_release)) << "model's rule is one a run may choose";
    EXPECT_EQ(lattice_of_dim(e.dim), e.k);
  }
  EXPECT_EQ(lattice_of_dim(1), std::nullopt);
  EXPECT_EQ(lattice_of_dim(4), std::nullopt);
}

TEST(Kinds, TheDispatchReachesEachRowsTypes) {
  for (const kind_row& r : kinds) {
    const int coordinates = visit_kind(r.id, [](auto k) {
      using point = point_of<decltype(k)::value>;
      return static_cast<int>(point::direction_count / 2);
    });
    EXPECT_EQ(coordinates, r.dim) << r.name;
  }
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
