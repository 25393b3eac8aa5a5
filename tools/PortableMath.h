// Trigonometry from + - * / and sqrt alone. The committed pictures must come out byte for
// byte the same on every machine, and the C library's sin or atan2 may differ in the last
// bit between versions or CPU paths; these few series give the same doubles everywhere.
#pragma once

#include <cmath>

namespace pictures {

constexpr double Pi = 3.14159265358979323846;

inline double Radians(double degrees) { return degrees * (Pi / 180.0); }

inline double Sin(double x) {
    x -= 2.0 * Pi * std::floor(x / (2.0 * Pi) + 0.5);  // into [-pi, pi]
    if (x > Pi / 2.0) {
        x = Pi - x;
    } else if (x < -Pi / 2.0) {
        x = -Pi - x;
    }
    // Taylor series on [-pi/2, pi/2]: the term after x^21 is below 1e-15.
    const double x2 = x * x;
    double term = x;
    double sum = x;
    for (int n = 1; n <= 10; ++n) {
        term *= -x2 / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

inline double Cos(double x) { return Sin(x + Pi / 2.0); }

inline double Atan(double t) {
    if (t < 0.0) return -Atan(-t);
    if (t > 1.0) return Pi / 2.0 - Atan(1.0 / t);
    // Two half-angle steps bring t below tan(pi/16) < 0.2, where the series converges fast.
    for (int i = 0; i < 2; ++i) t = t / (1.0 + std::sqrt(1.0 + t * t));
    const double t2 = t * t;
    double power = t;
    double sum = t;
    for (int n = 1; n <= 12; ++n) {
        power *= -t2;
        sum += power / (2.0 * n + 1.0);
    }
    return 4.0 * sum;
}

// The angle of (x, y) in (-pi, pi]; with y downwards, growing angles turn clockwise.
inline double Atan2(double y, double x) {
    if (x > 0.0) return Atan(y / x);
    if (x < 0.0) return y >= 0.0 ? Atan(y / x) + Pi : Atan(y / x) - Pi;
    if (y > 0.0) return Pi / 2.0;
    if (y < 0.0) return -Pi / 2.0;
    return 0.0;
}

}  // namespace pictures
