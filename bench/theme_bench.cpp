// The interface-size slider regenerates the theme on every step while dragged:
// a whole theme and its style sheet must stay well under a frame (16 ms).
#include "core/management_theme.h"

#include <benchmark/benchmark.h>

static void BM_ManagementThemeAndStyleSheet(benchmark::State& state) {
    int size = 85;
    for (auto _ : state) {
        const Theme theme = managementTheme(QStringLiteral("dark"));
        benchmark::DoNotOptimize(themeStyleSheet(theme, size));
        size = size >= 125 ? 85 : size + 5;
    }
}
BENCHMARK(BM_ManagementThemeAndStyleSheet)->Unit(benchmark::kMicrosecond);
