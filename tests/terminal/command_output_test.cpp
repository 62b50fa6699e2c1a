// Korvo's output through the view's pseudo-terminal: passed to the
// terminal during a hand-over, kept at other times, nothing lost at the
// end, and a command's last words counted as written while it had the
// terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "standin/terminal/command_output.h"

namespace standin::terminal {
namespace {

// A pipe stands in for the terminal: what reaches it can be read back.
class CommandOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(terminal_, O_CLOEXEC | O_NONBLOCK), 0);
    termios modes{};
    cfmakeraw(&modes);
    modes.c_oflag |= OPOST | ONLCR;
    std::string error;
    output_ = CommandOutput::Open(terminal_[1], modes, TextEncoding::kUtf8, error);
    ASSERT_TRUE(output_) << error;
  }
  void TearDown() override {
    output_.reset();
    close(terminal_[0]);
    close(terminal_[1]);
  }
  void Write(const std::string& text) {
    ASSERT_EQ(write(output_->child_fd(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  std::string OnTerminal() {
    std::string text;
    char bytes[256];
    for (ssize_t got; (got = read(terminal_[0], bytes, sizeof bytes)) > 0;) text.append(bytes, got);
    return text;
  }

  int terminal_[2] = {-1, -1};
  std::unique_ptr<CommandOutput> output_;
};

TEST_F(CommandOutputTest, AHandOverPassesBytesThroughAndOtherTimesKeepThem) {
  Write("before\n");
  output_->PassThrough(true);
  EXPECT_FALSE(output_->wrote_while_passing());
  Write("sh: 1: cl: not found\n");
  // The command has ended when Korvo asks for the screen back; whatever
  // it wrote is taken before the terminal is the editor's again.
  output_->PassThrough(false);
  EXPECT_TRUE(output_->wrote_while_passing());
  EXPECT_EQ(OnTerminal(), "sh: 1: cl: not found\r\n");
  Write("after\n");
  output_->Finish();
  EXPECT_EQ(output_->kept(), "before\r\nafter\r\n");
  EXPECT_EQ(OnTerminal(), "") << "nothing kept reaches the editor's screen";
}

TEST_F(CommandOutputTest, AHandOverWithoutOutputWroteNothing) {
  output_->PassThrough(true);
  output_->PassThrough(false);
  EXPECT_FALSE(output_->wrote_while_passing());
  output_->PassThrough(true);
  EXPECT_FALSE(output_->wrote_while_passing()) << "each hand-over counts afresh";
}

TEST_F(CommandOutputTest, KeepsABoundedPartAndCountsTheRest) {
  std::string block(4096, 'x');
  for (std::size_t written = 0; written < kMaxKeptOutput + 8192; written += block.size()) Write(block);
  output_->Finish();
  EXPECT_EQ(output_->kept().size(), kMaxKeptOutput);
  EXPECT_EQ(output_->dropped(), 8192u);
}

}  // namespace
}  // namespace standin::terminal
