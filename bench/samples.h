#pragma once
// Repeated measurements of one figure: min, median and max, and the ratio
// of a figure to its peer measured in the same run.

#include <string>
#include <vector>

namespace bench {

class Samples {
 public:
  void Add(double value) { values_.push_back(value); }
  size_t Count() const { return values_.size(); }
  double Min() const;
  double Median() const;
  double Max() const;

 private:
  std::vector<double> values_;
};

// "min / median / max" of the samples times `scale`, with `unit`.
std::string Spread(const Samples& samples, double scale, const char* unit);

// One line of a figure: its name, its spread and, with a peer, the peer's
// spread and the ratios of the medians and of the minima.
void PrintFigure(const std::string& name, const Samples& figure, double scale, const char* unit);
void PrintPaired(const std::string& name, const Samples& figure, const std::string& peerName,
                 const Samples& peer, double scale, const char* unit);

}  // namespace bench
