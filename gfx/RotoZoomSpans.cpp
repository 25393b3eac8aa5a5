// The rotate-and-scale blitter's fast loops: each box row cut exactly to the run of
// columns whose samples lie inside the source, then copied without bound tests, one
// pixel or (with AVX2, chosen at run time) eight pixels a step.
#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "gfx/RotoZoomKernels.h"

namespace gfx {

namespace {

constexpr std::int64_t HalfPixel = std::int64_t{1} << (FracBits - 1);
constexpr std::int64_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();

// ceil(n / d) for d > 0.
std::int64_t CeilDiv(std::int64_t n, std::int64_t d) { return n / d + (n % d > 0 ? 1 : 0); }

// ceil(N / d) for N = N0 + delta * row, followed from row to row without dividing: N is
// kept as q * d - r with 0 <= r < d, and delta as a * d - b with 0 <= b < d.
class CeilingTracker {
public:
    CeilingTracker() = default;
    CeilingTracker(std::int64_t n0, std::int64_t delta, std::int64_t d)
        : d_(d), q_(CeilDiv(n0, d)), r_(q_ * d - n0), a_(CeilDiv(delta, d)), b_(a_ * d - delta) {}
    std::int64_t Value() const { return q_; }
    void Advance() {
        // Without a branch: whether r wraps is as good as random from row to row.
        r_ += b_;
        const std::int64_t wrap = r_ >= d_ ? 1 : 0;
        r_ -= wrap * d_;
        q_ += a_ - wrap;
    }

private:
    std::int64_t d_ = 1;
    std::int64_t q_ = 0;
    std::int64_t r_ = 0;
    std::int64_t a_ = 0;
    std::int64_t b_ = 0;
};

// One sample coordinate: at column k of a row it is base + step * k, and base moves by
// rowStep from one row to the next. The sample is inside the source while the coordinate
// lies in [low, high]; along a row that is one run of columns, whose ends are tracked.
class AxisRuns {
public:
    AxisRuns() = default;
    AxisRuns(std::int32_t step, std::int64_t rowStep, std::int64_t base, int half, int size)
        // half + round(value / 2^20) in [0, size) with halves rounded up, for an unwrapped
        // value, is value + 2^19 in [-half * 2^20, (size - half) * 2^20).
        : low_(-static_cast<std::int64_t>(half) * (std::int64_t{1} << FracBits) - HalfPixel),
          high_(static_cast<std::int64_t>(size - half) * (std::int64_t{1} << FracBits) - HalfPixel - 1),
          flat_(step == 0),
          base_(base),
          rowStep_(rowStep) {
        // step * k >= low - base and step * k <= high - base, solved for k.
        if (step > 0) {
            first_ = CeilingTracker(low_ - base, -rowStep, step);
            pastLast_ = CeilingTracker(high_ - base + 1, -rowStep, step);
        } else if (step < 0) {
            first_ = CeilingTracker(base - high_, rowStep, -static_cast<std::int64_t>(step));
            pastLast_ = CeilingTracker(base - low_ + 1, rowStep, -static_cast<std::int64_t>(step));
        }
    }

    // Narrows [first, last] (first >= 0) to the current row's run.
    void Narrow(std::int64_t& first, std::int64_t& last) const {
        if (!flat_) {
            first = std::max(first, first_.Value());
            last = std::min(last, pastLast_.Value() - 1);
        } else if (base_ < low_ || base_ > high_) {
            last = -1;
        }
    }

    void Advance() {
        if (flat_) {
            base_ += rowStep_;
        } else {
            first_.Advance();
            pastLast_.Advance();
        }
    }

private:
    std::int64_t low_ = 0;
    std::int64_t high_ = 0;
    bool flat_ = true;  // step 0: the whole row is inside or outside
    std::int64_t base_ = 0;
    std::int64_t rowStep_ = 0;
    CeilingTracker first_;
    CeilingTracker pastLast_;
};

// A row's run: `count` pixels from `out`, the first sampling at fixed-point (u, v).
struct Run {
    std::uint32_t* out;
    std::int64_t count;
    std::uint32_t u;
    std::uint32_t v;
};

// Walks the box row by row, giving each row's run.
class RunWalker {
public:
    explicit RunWalker(const RotoZoomPlan& p)
        : cosStep_(p.cosStep),
          sinStep_(p.sinStep),
          columns_(static_cast<std::int64_t>(p.right) - p.left + 1),
          rowsLeft_(p.bottom - p.top + 1),
          row_(p.destination + p.top * p.destinationStride + static_cast<std::ptrdiff_t>(p.left) * 4),
          stride_(p.destinationStride) {
        const std::int64_t dx[2] = {static_cast<std::int64_t>(p.left) - p.centreX,
                                    static_cast<std::int64_t>(p.right) - p.centreX};
        const std::int64_t dy[2] = {static_cast<std::int64_t>(p.top) - p.centreY,
                                    static_cast<std::int64_t>(p.bottom) - p.centreY};
        // u and v are linear in the column and row, so they stay inside 32 bits in the
        // whole box when they do at its corners. Offsets below 2^31 keep the products exact.
        exact_ = true;
        for (const std::int64_t x : dx) {
            for (const std::int64_t y : dy) {
                if (std::max(std::abs(x), std::abs(y)) > Int32Max) {
                    exact_ = false;
                    continue;
                }
                const std::int64_t u = cosStep_ * x - sinStep_ * y;
                const std::int64_t v = sinStep_ * x + cosStep_ * y;
                exact_ = exact_ && u >= Int32Min && u <= Int32Max && v >= Int32Min && v <= Int32Max;
            }
        }
        if (!exact_) return;
        uRow_ = cosStep_ * dx[0] - sinStep_ * dy[0];
        vRow_ = sinStep_ * dx[0] + cosStep_ * dy[0];
        // One row down (dy + 1) moves u by -sinStep and v by +cosStep.
        u_ = AxisRuns(p.cosStep, -sinStep_, uRow_, p.halfWidth, p.sourceWidth);
        v_ = AxisRuns(p.sinStep, cosStep_, vRow_, p.halfHeight, p.sourceHeight);
    }

    // False when u or v could wrap inside the box: a row's inside pixels might then not
    // be one run.
    bool Exact() const { return exact_; }

    bool Next(Run& run) {
        if (rowsLeft_ == 0) return false;
        std::int64_t first = 0;
        std::int64_t last = columns_ - 1;
        u_.Narrow(first, last);
        v_.Narrow(first, last);
        if (last < first) {  // an empty run; `first` may lie far beyond the row
            first = 0;
            last = -1;
        }
        run.out = reinterpret_cast<std::uint32_t*>(row_) + first;
        run.count = last - first + 1;
        run.u = static_cast<std::uint32_t>(uRow_ + cosStep_ * first);
        run.v = static_cast<std::uint32_t>(vRow_ + sinStep_ * first);
        u_.Advance();
        v_.Advance();
        uRow_ -= sinStep_;
        vRow_ += cosStep_;
        row_ += stride_;
        --rowsLeft_;
        return true;
    }

private:
    std::int64_t cosStep_;
    std::int64_t sinStep_;
    std::int64_t columns_;
    int rowsLeft_;
    std::uint8_t* row_;
    std::ptrdiff_t stride_;
    bool exact_ = false;
    std::int64_t uRow_ = 0;  // u and v at the row's first box column
    std::int64_t vRow_ = 0;
    AxisRuns u_;
    AxisRuns v_;
};

}  // namespace

namespace {

// Up to this size a sample coordinate inside the source, offset by half a pixel and by
// the centre pixel, is an unsigned 32-bit fixed-point value below size * 2^20: one shift
// then gives the pixel.
constexpr int BiasedLimit = 4096;

bool Biasable(const RotoZoomPlan& p) { return p.sourceWidth <= BiasedLimit && p.sourceHeight <= BiasedLimit; }

std::uint32_t Bias(int half) {
    return static_cast<std::uint32_t>(HalfPixel) + (static_cast<std::uint32_t>(half) << FracBits);
}

template <bool Biased>
void CopyRuns(RunWalker& walker, const RotoZoomPlan& p) {
    const auto cosStep = static_cast<std::uint32_t>(p.cosStep);
    const auto sinStep = static_cast<std::uint32_t>(p.sinStep);
    const std::uint32_t biasX = Biased ? Bias(p.halfWidth) : 0;
    const std::uint32_t biasY = Biased ? Bias(p.halfHeight) : 0;
    const int halfWidth = p.halfWidth;
    const int halfHeight = p.halfHeight;
    const std::uint8_t* const source = p.source;
    const std::ptrdiff_t pitch = p.sourcePitch;
    for (Run run; walker.Next(run);) {
        std::uint32_t u = run.u + biasX;
        std::uint32_t v = run.v + biasY;
        for (std::int64_t i = 0; i < run.count; ++i) {
            const int sx = Biased ? static_cast<int>(u >> FracBits) : halfWidth + RoundFixed(u);
            const int sy = Biased ? static_cast<int>(v >> FracBits) : halfHeight + RoundFixed(v);
            run.out[i] = *reinterpret_cast<const std::uint32_t*>(source + sy * pitch +
                                                                 static_cast<std::ptrdiff_t>(sx) * 4);
            u += cosStep;
            v += sinStep;
        }
    }
}

// The source index (row * pitch in pixels + column) of eight samples at fixed-point u, v,
// which are biased (see BiasedLimit) or, if not, relative to the centre pixel `centre`.
template <bool Biased>
__attribute__((target("avx2"), always_inline)) inline __m256i SampleIndex(__m256i u, __m256i v,
                                                                          __m256i centre, __m256i pitch) {
    if (Biased) {
        return _mm256_add_epi32(_mm256_srli_epi32(u, FracBits),
                                _mm256_mullo_epi32(_mm256_srli_epi32(v, FracBits), pitch));
    }
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i sx = _mm256_add_epi32(_mm256_srai_epi32(u, FracBits),
                                        _mm256_and_si256(_mm256_srli_epi32(u, FracBits - 1), one));
    const __m256i sy = _mm256_add_epi32(_mm256_srai_epi32(v, FracBits),
                                        _mm256_and_si256(_mm256_srli_epi32(v, FracBits - 1), one));
    return _mm256_add_epi32(_mm256_add_epi32(centre, sx), _mm256_mullo_epi32(sy, pitch));
}

template <bool Biased>
__attribute__((target("avx2"))) void GatherRuns(RunWalker& walker, const RotoZoomPlan& p) {
    const auto pitchPixels = static_cast<std::int32_t>(p.sourcePitch / 4);
    const auto* source = reinterpret_cast<const int*>(p.source);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // 32-bit lane products wrap like the scalar additions do.
    const __m256i cosLanes = _mm256_mullo_epi32(_mm256_set1_epi32(p.cosStep), lanes);
    const __m256i sinLanes = _mm256_mullo_epi32(_mm256_set1_epi32(p.sinStep), lanes);
    const __m256i cosStep8 = _mm256_slli_epi32(_mm256_set1_epi32(p.cosStep), 3);
    const __m256i sinStep8 = _mm256_slli_epi32(_mm256_set1_epi32(p.sinStep), 3);
    const __m256i pitch = _mm256_set1_epi32(pitchPixels);
    const __m256i centre = _mm256_set1_epi32(p.halfHeight * pitchPixels + p.halfWidth);
    const std::uint32_t biasX = Biased ? Bias(p.halfWidth) : 0;
    const std::uint32_t biasY = Biased ? Bias(p.halfHeight) : 0;

    for (Run run; walker.Next(run);) {
        __m256i u = _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(run.u + biasX)), cosLanes);
        __m256i v = _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(run.v + biasY)), sinLanes);
        auto* out = reinterpret_cast<__m256i*>(run.out);
        std::int64_t left = run.count;
        for (; left >= 8; left -= 8, ++out) {
            _mm256_storeu_si256(out,
                                _mm256_i32gather_epi32(source, SampleIndex<Biased>(u, v, centre, pitch), 4));
            u = _mm256_add_epi32(u, cosStep8);
            v = _mm256_add_epi32(v, sinStep8);
        }
        if (left > 0) {
            // The last few pixels under a mask: masked lanes neither load nor store.
            const __m256i mask =
                _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(left)), lanes);
            const __m256i pixels = _mm256_mask_i32gather_epi32(
                _mm256_setzero_si256(), source, SampleIndex<Biased>(u, v, centre, pitch), mask, 4);
            _mm256_maskstore_epi32(reinterpret_cast<int*>(out), mask, pixels);
        }
    }
}

}  // namespace

void RotoZoomPutSpans(const RotoZoomPlan& p) {
    RunWalker walker(p);
    if (!walker.Exact()) {
        RotoZoomPutIncremental(p);
    } else if (Biasable(p)) {
        CopyRuns<true>(walker, p);
    } else {
        CopyRuns<false>(walker, p);
    }
}

__attribute__((target("avx2"))) void RotoZoomPutSpansAvx2(const RotoZoomPlan& p) {
    // The gather takes 32-bit pixel indices: the whole source must be reachable by them.
    const bool indexable = p.sourcePitch > 0 && p.sourcePitch % 4 == 0 &&
                           static_cast<std::int64_t>(p.sourceHeight) * (p.sourcePitch / 4) <= Int32Max;
    RunWalker walker(p);
    if (!indexable || !walker.Exact()) {
        RotoZoomPutSpans(p);
    } else if (Biasable(p)) {
        GatherRuns<true>(walker, p);
    } else {
        GatherRuns<false>(walker, p);
    }
}

}  // namespace gfx
