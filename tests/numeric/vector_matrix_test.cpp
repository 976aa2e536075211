/*
 * Checks the allocation helpers for vectors and matrices, where an upper bound ub yields indices 0
 * to ub. A typed suite runs each vector case over three vector types through Kind, which binds a
 * type to its allocation function and gives a sample value per index. Resizing keeps elements
 * still in range and zero-fills new ones. A negative bound empties the container and frees its
 * storage.
 */
#include "numeric/vector_matrix.h"

#include <type_traits>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// The three vector kinds share one allocation rule; each case runs on all of them.
template <typename Vector, void (*Alloc)(Vector&, int)>
struct Kind {
    using V = Vector;
    static void alloc(V& v, int ub) { Alloc(v, ub); }
    // Complex vectors get (i, -i) so that both parts are checked, while the others take i
    // converted to their element type. if constexpr keeps the two-part form from being compiled
    // for the non-complex types.
    static typename V::value_type value(int i) {
        if constexpr (std::is_same_v<V, TCompVector>)
            return {static_cast<double>(i), -static_cast<double>(i)};
        else
            return static_cast<typename V::value_type>(i);
    }
};

template <typename K>
class AllocVectorTest : public ::testing::Test {};

using Kinds = ::testing::Types<Kind<TVector, AllocVector>, Kind<TIntVector, AllocIntVector>,
                               Kind<TCompVector, AllocCompVector>>;
// Registers the three Kind instantiations, so each TYPED_TEST below runs once per vector type.
TYPED_TEST_SUITE(AllocVectorTest, Kinds);

TYPED_TEST(AllocVectorTest, UpperBoundGivesIndicesZeroToUb) {
    typename TypeParam::V v;
    TypeParam::alloc(v, 0);
    EXPECT_EQ(v.size(), 1u);
    TypeParam::alloc(v, 4);
    EXPECT_EQ(v.size(), 5u);
}

TYPED_TEST(AllocVectorTest, GrowingKeepsValuesAndAddsZeros) {
    typename TypeParam::V v;
    TypeParam::alloc(v, 4);
    for (int i = 0; i <= 4; ++i)
        v[i] = TypeParam::value(i + 1);
    TypeParam::alloc(v, 9);
    ASSERT_EQ(v.size(), 10u);
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(v[i], TypeParam::value(i + 1));
    for (int i = 5; i <= 9; ++i)
        EXPECT_EQ(v[i], typename TypeParam::V::value_type{});
}

TYPED_TEST(AllocVectorTest, ShrinkingKeepsTheFirstValues) {
    typename TypeParam::V v;
    TypeParam::alloc(v, 4);
    for (int i = 0; i <= 4; ++i)
        v[i] = TypeParam::value(i + 1);
    TypeParam::alloc(v, 2);
    ASSERT_EQ(v.size(), 3u);
    for (int i = 0; i <= 2; ++i)
        EXPECT_EQ(v[i], TypeParam::value(i + 1));
    // Growing again must not bring back the dropped values.
    TypeParam::alloc(v, 4);
    EXPECT_EQ(v[3], typename TypeParam::V::value_type{});
    EXPECT_EQ(v[4], typename TypeParam::V::value_type{});
}

TYPED_TEST(AllocVectorTest, NegativeBoundEmptiesAndReleasesStorage) {
    typename TypeParam::V v;
    TypeParam::alloc(v, 999);
    TypeParam::alloc(v, -1);
    EXPECT_TRUE(v.empty());
    // Zero capacity shows the storage is released, not just cleared. A second negative bound on an
    // empty vector is harmless.
    EXPECT_EQ(v.capacity(), 0u);
    TypeParam::alloc(v, -5);
    EXPECT_TRUE(v.empty());
}

TEST(AllocMatrix, RowsAndColumnsFromZeroToTheirBounds) {
    TMatrix a;
    AllocMatrix(a, 2, 3);
    ASSERT_EQ(a.size(), 3u);
    for (const TVector& row : a) {
        ASSERT_EQ(row.size(), 4u);
        for (double x : row)
            EXPECT_EQ(x, 0.0);
    }
}

TEST(AllocMatrix, ResizingKeepsExistingElementsAndZeroesNewOnes) {
    TMatrix a;
    AllocMatrix(a, 1, 1);
    a[0] = {1, 2};
    a[1] = {3, 4};

    AllocMatrix(a, 2, 2);
    // Growing from bounds 1, 1 to 2, 2 keeps the 2 by 2 corner and pads each old row and the new
    // row with zeros.
    const TMatrix grown = {{1, 2, 0}, {3, 4, 0}, {0, 0, 0}};
    EXPECT_EQ(a, grown);

    AllocMatrix(a, 2, 0);
    const TMatrix narrowed = {{1}, {3}, {0}};
    EXPECT_EQ(a, narrowed);
}

TEST(AllocMatrix, EitherNegativeBoundEmptiesIt) {
    TMatrix a;
    AllocMatrix(a, 3, 3);
    // A negative column bound alone empties the whole matrix, not just each row.
    AllocMatrix(a, 3, -1);
    EXPECT_TRUE(a.empty());
    AllocMatrix(a, 3, 3);
    AllocMatrix(a, -1, 3);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.capacity(), 0u);
}

} // namespace
} // namespace kyt
