// What the file-reader fuzz targets share: a private folder for the inputs they write, the
// splitting of one input into several files, and the check that aborts on a broken promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brimtal::fuzz {

// Aborts (a finding) when the condition does not hold.
void Check(bool condition);

// The input as text.
std::string_view AsText(const std::uint8_t* data, std::size_t size);

// A folder of this process, made on first use and removed at exit.
const std::string& WorkDir();

// Works in WorkDir while it lives, so that relative names in an input (an equipment file naming
// "s.sg") find the files written beside it; libFuzzer's own paths stay as they were given.
class InWorkDir {
 public:
  InWorkDir();
  ~InWorkDir();
  InWorkDir(const InWorkDir&) = delete;
  InWorkDir& operator=(const InWorkDir&) = delete;

 private:
  std::string previous_;
};

// Writes the bytes as the file name in WorkDir (replacing it) and returns its path.
std::string WriteInput(const std::string& name, std::string_view bytes);
// The whole file, empty when it cannot be read.
std::string ReadWhole(const std::string& path);

// Splits the input at each line "%%" (the line end before and after it included) into at
// most count parts; missing parts are empty.
std::vector<std::string_view> SplitParts(std::string_view input, std::size_t count);

}  // namespace brimtal::fuzz
