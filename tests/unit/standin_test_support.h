// Shared by the stand-in's tests: a scratch directory, and requests built
// by hand for the cases the program's own calls cannot reach.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/posix/link_types.h"

namespace standin_test {

class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/standin-test.XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~ScratchDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  // Writes bytes to the relative path, making its directories.
  std::string Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path path = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(std::filesystem::path(path_) / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A request of group/function with the text at 8000:0000 as ES:DX.
inline hostlink::Request TextRequest(uint8_t group, uint8_t function, const std::string& text) {
  hostlink::Request request;
  request.regs.ax = 0x20CA;
  request.regs.bx = static_cast<uint16_t>(function << 8 | group);
  request.regs.es = hostlink::kTransferSegment;
  request.regs.dx = 0;
  hostlink::Block block{hostlink::kTransferSegment, 0, {text.begin(), text.end()}};
  block.bytes.push_back(0);
  request.inputs.push_back(block);
  return request;
}

}  // namespace standin_test
