#include "testlib/lu_decomp.h"

#include <cmath>

void lu_solve(int n, const LuMatrix a, double* b, const int* ipvt) {
    if (n < 1 || n > kLuMax) return;
    if (n > 1) {
        // Forward elimination, with the row interchanges of the factorization.
        for (int k = 1; k <= n - 1; ++k) {
            const int m = ipvt[k];
            const double t = b[m];
            b[m] = b[k];
            b[k] = t;
            for (int i = k + 1; i <= n; ++i) b[i] += a[i][k] * t;
        }
        // Back substitution.
        for (int kb = 1; kb <= n - 1; ++kb) {
            const int km1 = n - kb;
            const int k = km1 + 1;
            b[k] /= a[k][k];
            const double t = -b[k];
            for (int i = 1; i <= km1; ++i) b[i] += a[i][k] * t;
        }
    }
    b[1] /= a[1][1];
}

void lu_decomp(int n, LuMatrix a, double* cond, double* work, int* ipvt) {
    constexpr double kSingular = 1.0e32;
    if (n < 1 || n > kLuMax) {
        *cond = kSingular;
        return;
    }
    ipvt[n] = 1;
    if (n == 1) {
        *cond = a[1][1] != 0.0 ? 1.0 : kSingular;
        return;
    }

    // 1-norm of A.
    double anorm = 0.0;
    for (int j = 1; j <= n; ++j) {
        double t = 0.0;
        for (int i = 1; i <= n; ++i) t += std::fabs(a[i][j]);
        if (t > anorm) anorm = t;
    }

    // Gaussian elimination with partial pivoting.
    for (int k = 1; k <= n - 1; ++k) {
        int m = k;
        for (int i = k + 1; i <= n; ++i)
            if (std::fabs(a[i][k]) > std::fabs(a[m][k])) m = i;
        ipvt[k] = m;
        if (m != k) ipvt[n] = -ipvt[n];
        double t = a[m][k];
        a[m][k] = a[k][k];
        a[k][k] = t;
        if (t == 0.0) continue;  // this column is already eliminated
        for (int i = k + 1; i <= n; ++i) a[i][k] = -a[i][k] / t;
        for (int j = k + 1; j <= n; ++j) {
            t = a[m][j];
            a[m][j] = a[k][j];
            a[k][j] = t;
            if (t == 0.0) continue;
            for (int i = k + 1; i <= n; ++i) a[i][j] += a[i][k] * t;
        }
    }

    // Condition estimate: solve A' y = e with e of +-1 entries chosen to make
    // y grow, then A z = y; cond = ||A|| ||z|| / ||y||.
    for (int k = 1; k <= n; ++k) {
        double t = 0.0;
        for (int i = 1; i <= k - 1; ++i) t += a[i][k] * work[i];
        const double ek = t < 0.0 ? -1.0 : 1.0;
        if (a[k][k] == 0.0) {
            *cond = kSingular;
            return;
        }
        work[k] = -(ek + t) / a[k][k];
    }
    for (int kb = 1; kb <= n - 1; ++kb) {
        const int k = n - kb;
        double t = 0.0;
        for (int i = k + 1; i <= n; ++i) t += a[i][k] * work[i];
        work[k] += t;
        const int m = ipvt[k];
        if (m != k) {
            t = work[m];
            work[m] = work[k];
            work[k] = t;
        }
    }
    double ynorm = 0.0;
    for (int i = 1; i <= n; ++i) ynorm += std::fabs(work[i]);
    lu_solve(n, a, work, ipvt);
    double znorm = 0.0;
    for (int i = 1; i <= n; ++i) znorm += std::fabs(work[i]);
    *cond = anorm * znorm / ynorm;
    if (*cond < 1.0) *cond = 1.0;
}
