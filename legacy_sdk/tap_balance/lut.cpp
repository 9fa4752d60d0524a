#include "legacy_sdk/tap_balance/lut.h"

#include <cmath>

namespace tap_balance {

namespace {

constexpr int window_rows = 4;

// Row whose neighbourhood describes level v: the first row at v, else the row
// before the first one above v (-1 when even the first is above); past the
// last row, the last row, and v moves down to its level.
int find_row(const std::vector<float>& mV, double& v)
{
    for (std::size_t row = 0; row < mV.size(); ++row) {
        if (mV[row] == v)
            return static_cast<int>(row);
        if (mV[row] > v)
            return static_cast<int>(row) - 1;
    }
    v = mV.back();
    return static_cast<int>(mV.size()) - 1;
}

// First of the four rows fitted around row k (a row before the first starts the window at 1).
int window_start(int k, int rows)
{
    int start = k < 0 ? 1 : k;
    return start + window_rows - 1 > rows - 1 ? rows - window_rows : start;
}

std::uint16_t clamped(double value, int max)
{
    if (!(value > 0.0))
        return 0;
    return static_cast<std::uint16_t>(value >= max ? max : value);
}

// One tap's entry for pixel value i at level v; unchanged when the fitted gain is 0 or not a number.
void balance_entry(std::uint16_t& entry, int i, double v, const double* x, const std::vector<float>& gain, int start,
                   bool rounded, int max)
{
    double y[window_rows];
    for (int row = 0; row < window_rows; ++row)
        y[row] = gain[start + row];
    Line line = fit_line(x, y, window_rows);
    double g = line.slope * v + line.intercept;
    if (g == 0.0 || !std::isfinite(g))
        return;
    entry = clamped(i / g + (rounded ? 0.5 : 0.0), max);
}

// Columns and LUTs that match the table's counts, so no index leaves them.
bool shaped_for_lut(const TapBalanceTable& table)
{
    if (table.lut.size() != static_cast<std::size_t>(table.num_taps))
        return false;
    for (int tap = 0; tap < table.num_taps; ++tap) {
        if (table.lut[tap].size() != static_cast<std::size_t>(table.num_pixel_values) ||
            table.gain[tap].size() != table.mV.size())
            return false;
    }
    return true;
}

}  // namespace

Line fit_line(const double* x, const double* y, int n)
{
    double sx = 0.0;
    double sy = 0.0;
    double sxx = 0.0;
    double sxy = 0.0;
    for (int i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    double lxx = sxx - sx * sx / n;
    double lxy = sxy - sx * sy / n;
    Line line;
    line.slope = lxx == 0.0 ? 0.0 : lxy / lxx;
    line.intercept = sy / n - line.slope * sx / n;
    return line;
}

bool calculate_lut(float gain, TapBalanceTable& table)
{
    const int n = table.num_pixel_values;
    const int max = n - 1;
    const int taps = table.num_taps;
    if (table.num_rows < window_rows || table.mV.size() != static_cast<std::size_t>(table.num_rows))
        return false;
    if (taps != 2 && taps != 4)
        return true;
    if (!shaped_for_lut(table))
        return false;
    const double factor = std::pow(10.0, (gain * 0.0358 + 5.5) / 20.0);
    for (int i = 0; i < n; ++i) {
        double v = n == 1 ? 1.0 : i * 2.0 / (n - 1) * 1000.0 / factor;
        int start = window_start(find_row(table.mV, v), table.num_rows);
        double x[window_rows];
        for (int row = 0; row < window_rows; ++row)
            x[row] = table.mV[start + row];
        for (int tap = 0; tap < taps; ++tap) {
            std::uint16_t& entry = table.lut[tap][i];
            if (taps == 4 && x[0] == x[1])
                entry = static_cast<std::uint16_t>(max);
            else
                balance_entry(entry, i, v, x, table.gain[tap], start, taps == 2 || tap == 0, max);
        }
    }
    for (int tap = 0; tap < taps; ++tap) {
        std::vector<std::uint16_t>& lut = table.lut[tap];
        for (int i = 0; i < n; ++i) {
            std::uint16_t& entry = lut[i];
            if (entry > max || (taps == 2 && i > n / 2 && entry == 0))
                entry = static_cast<std::uint16_t>(max);
        }
    }
    return true;
}

}  // namespace tap_balance
