#include "testlib/lu_decomp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void load(LuMatrix a, int n, const double* rows) {
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) a[i][j] = rows[(i - 1) * n + (j - 1)];
}

TEST(LuDecomp, ClassicExampleConditionAndSolution) {
    const double m[] = {10, -7, 0, -3, 2, 6, 5, -1, 5};
    LuMatrix a{};
    load(a, 3, m);
    double cond = 0, work[kLuMax + 1];
    int ipvt[kLuMax + 1];
    lu_decomp(3, a, &cond, work, ipvt);
    EXPECT_NEAR(cond, 11.2070759625390, 1e-12);
    // Row 1 keeps the first pivot (10); the second column pivots on row 3.
    EXPECT_EQ(ipvt[1], 1);
    EXPECT_EQ(ipvt[2], 3);
    EXPECT_EQ(ipvt[3], -1);  // one interchange

    double b[kLuMax + 1] = {0, 7, 4, 6};
    lu_solve(3, a, b, ipvt);
    EXPECT_NEAR(b[1], 0.0, 1e-14);
    EXPECT_NEAR(b[2], -1.0, 1e-14);
    EXPECT_NEAR(b[3], 1.0, 1e-14);
}

TEST(LuDecomp, SingularMatricesGiveTheSingularValue) {
    double cond = 0, work[kLuMax + 1];
    int ipvt[kLuMax + 1];
    // Second row twice the first (elimination leaves an exact zero pivot);
    // a zero column; a 1 x 1 zero.
    const double dependent[] = {1, 2, 3, 2, 4, 6, 1, 1, 1};
    const double zero_column[] = {0, 1, 2, 0, 3, 4, 0, 5, 7};
    LuMatrix a{};
    load(a, 3, dependent);
    lu_decomp(3, a, &cond, work, ipvt);
    EXPECT_EQ(cond, 1e32);
    load(a, 3, zero_column);
    lu_decomp(3, a, &cond, work, ipvt);
    EXPECT_EQ(cond, 1e32);
    a[1][1] = 0.0;
    lu_decomp(1, a, &cond, work, ipvt);
    EXPECT_EQ(cond, 1e32);

    // Orders the fixed arrays cannot hold are refused the same way.
    for (int n : {0, -1, kLuMax + 1}) {
        cond = 0;
        lu_decomp(n, a, &cond, work, ipvt);
        EXPECT_EQ(cond, 1e32) << n;
    }
}

TEST(LuDecomp, OneByOneAndDiagonalSystems) {
    double cond = 0, work[kLuMax + 1];
    int ipvt[kLuMax + 1];
    LuMatrix a{};
    a[1][1] = 4.0;
    lu_decomp(1, a, &cond, work, ipvt);
    EXPECT_EQ(cond, 1.0);
    double b[kLuMax + 1] = {0, 2};
    lu_solve(1, a, b, ipvt);
    EXPECT_EQ(b[1], 0.5);

    // diag(1, 1e-3, 1e3), true 1-norm condition 1e6: y = -(1, 1e3, 1e-3),
    // z = -(1, 1e6, 1e-6), so the estimate is 1e3 |z| / |y|, just below it.
    const double d[] = {1, 0, 0, 0, 1e-3, 0, 0, 0, 1e3};
    load(a, 3, d);
    lu_decomp(3, a, &cond, work, ipvt);
    EXPECT_NEAR(cond, 1e3 * (1 + 1e6 + 1e-6) / (1 + 1e3 + 1e-3), 1e-6);
    EXPECT_LE(cond, 1e6);
    EXPECT_EQ(ipvt[3], 1);  // no interchange
    double rhs[kLuMax + 1] = {0, 3, 2e-3, 5e3};
    lu_solve(3, a, rhs, ipvt);
    EXPECT_NEAR(rhs[1], 3.0, 1e-12);
    EXPECT_NEAR(rhs[2], 2.0, 1e-12);
    EXPECT_NEAR(rhs[3], 5.0, 1e-12);
}

}  // namespace
