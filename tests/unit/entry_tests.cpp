// Mode choice from the command tail, and the end of a run.
#include <gtest/gtest.h>

#include "app/program.h"
#include "platform/sim/sim.h"

namespace {

struct TailCase {
  const char* tail;
  bool searchMode;
};

class CommandTailTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandTailTest, ChoosesTheMode) {
  platform_sim::Machine& machine = platform_sim::Reset();
  machine.commandTail = std::string(GetParam().tail);
  machine.commandTail.push_back('\r');
  machine.Type("\r");  // ends the prompt, or the title screen's wait
  for (int i = 0; i < 5; ++i) machine.Type("k");
  EXPECT_EQ(platform_sim::Run(app::RunKestrova), 0);
  EXPECT_EQ(!machine.children.empty(), GetParam().searchMode);
}

INSTANTIATE_TEST_SUITE_P(
    Tails, CommandTailTest,
    ::testing::Values(TailCase{"", false}, TailCase{" /S", true},
                      TailCase{"/S", true}, TailCase{"    /S", true},
                      TailCase{" /s", true},
                      // The blank an interpreter leaves before a redirection.
                      TailCase{" /S ", true}, TailCase{" /S  ", true},
                      TailCase{" /S \t", true}, TailCase{" /S x", false},
                      TailCase{" /S X", false}, TailCase{"\t/S", false},
                      TailCase{" -S", false}, TailCase{" /X", false}));

}  // namespace

namespace {

TEST(CommandTailRuleTest, CutsAtNulAndKeepsHighBytes) {
  struct {
    std::string tail;
    std::string switchText;
  } cases[] = {
      {std::string(" /S\0junk\r", 9), "/S"},
      {"  \x84/s\xE1 x\r", "\x84/S\xE1 X"},
      {" /s x \t \r", "/S X"},
      {"   \r", ""},
      {"", ""},
      {std::string(126, 'a') + "\r", std::string(126, 'A')},
      // A parent that fills the whole area without a CR: DOS keeps 126.
      {std::string(127, 'b'), std::string(126, 'B')},
  };
  for (const auto& each : cases) {
    platform_sim::Machine& machine = platform_sim::Reset();
    machine.commandTail = each.tail;
    machine.Type("\r12345");  // enough for either mode
    EXPECT_EQ(platform_sim::Run(app::RunKestrova), 0);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(app::switchText.bytes()),
                    app::switchText.length()),
        each.switchText);
  }
}

}  // namespace
