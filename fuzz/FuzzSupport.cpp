// The shared part of the file-reader fuzz targets.
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace brimtal::fuzz {

namespace {

// Removes the folder at exit (libFuzzer leaves through exit()).
struct WorkFolder {
  // Set only after mkdtemp succeeds; the destructor removes whatever folder this names.
  std::string path;
  WorkFolder() {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern is a writable string. Every
    // target needs this folder, so failing to make it aborts the run.
    std::string pattern = (std::filesystem::temp_directory_path() / "brimtal-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~WorkFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal at exit from throwing out of a destructor.
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

const std::string& WorkDir() {
  // A function-local static is made on the first call and destroyed at exit, so all inputs in one
  // process share a single folder and overwrite its files.
  static const WorkFolder folder;
  return folder.path;
}

// The old working directory is captured before the change, so the destructor can restore it.
InWorkDir::InWorkDir() : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(WorkDir());
}

InWorkDir::~InWorkDir() {
  std::filesystem::current_path(previous_);
}

std::string WriteInput(const std::string& name, std::string_view bytes) {
  const std::string path = WorkDir() + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  Check(file != nullptr);
  // An empty input skips fwrite and leaves an empty file.
  Check(bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  Check(std::fclose(file) == 0);
  return path;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // If the file cannot be opened, the iterator range is empty and the result is an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string_view> SplitParts(std::string_view input, std::size_t count) {
  std::vector<std::string_view> parts;
  constexpr std::string_view kSeparator = "\n%%\n";
  // Splitting stops one part short of count, so the last part keeps the rest, separators included:
  // "a\n%%\nb\n%%\nc" with count 2 gives "a" and "b\n%%\nc".
  while (parts.size() + 1 < count) {
    const std::size_t at = input.find(kSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + kSeparator.size());
  }
  parts.push_back(input);
  // Missing parts are padded with empty views: text without a separator and count 4 gives the text
  // and three empty parts.
  parts.resize(count);
  return parts;
}

}  // namespace brimtal::fuzz
