#pragma once
// The drop files of today's Linux BBSes in tests/fixtures/bbs/<bbs>/, as
// bytes. Header-only: the fixture directory is known to the test program.

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace bbs_testing {

inline std::string BbsFixture(const std::string& relativePath) {
  const std::string path = std::string(TOLLMARK_FIXTURES) + "/bbs/" + relativePath;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("no fixture " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace bbs_testing
