/*
 * Summarizes repeated measurements and prints them in aligned lines. The samples stay in the order
 * and unit in which they were added; the scale is applied on printing. With no samples, the
 * minimum, median and maximum are 0.
 */
#include "samples.h"

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {
// Takes its argument by value, so the samples themselves keep their order.
std::vector<double> Sorted(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values;
}
}  // namespace

double Samples::Min() const { return values_.empty() ? 0 : *std::min_element(values_.begin(), values_.end()); }

double Samples::Max() const { return values_.empty() ? 0 : *std::max_element(values_.begin(), values_.end()); }

double Samples::Median() const {
  if (values_.empty()) return 0;
  const std::vector<double> sorted = Sorted(values_);
  const size_t middle = sorted.size() / 2;
  // An even count takes the mean of the middle two: 1, 2, 4, 9 give 3.
  return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

std::string Spread(const Samples& samples, double scale, const char* unit) {
  char text[128];
  std::snprintf(text, sizeof text, "%.3f / %.3f / %.3f %s", samples.Min() * scale,
                samples.Median() * scale, samples.Max() * scale, unit);
  return text;
}

void PrintFigure(const std::string& name, const Samples& figure, double scale, const char* unit) {
  std::printf("  %-44s %s (min / median / max of %zu)\n", name.c_str(),
              Spread(figure, scale, unit).c_str(), figure.Count());
}

void PrintPaired(const std::string& name, const Samples& figure, const std::string& peerName,
                 const Samples& peer, double scale, const char* unit) {
  PrintFigure(name, figure, scale, unit);
  PrintFigure(peerName, peer, scale, unit);
  // The scale would cancel out here; a ratio above 1 means the figure is larger than its peer.
  std::printf("  %-44s %.2fx (medians), %.2fx (minima)\n", "ratio",
              figure.Median() / peer.Median(), figure.Min() / peer.Min());
}

}  // namespace bench
