// Text: assignment gives the variable its own copy and releases the old one.
#include "services/text.h"
#include "sim_fixture.h"

namespace {

class TextTest : public SimTest {};

TEST_F(TextTest, AssignmentCopiesAndReleasesThePreviousValue) {
  services::Text variable(services::TextView("first"));
  const size_t live = machine().liveAllocations;
  {
    services::Text source(services::TextView("second value"));
    variable = source;  // a copy: one more block while both live
    EXPECT_EQ(machine().liveAllocations, live + 1);
  }
  EXPECT_EQ(machine().liveAllocations, live);  // "first" was released
  EXPECT_TRUE(variable.view() == services::TextView("second value"));

  variable = services::JoinText("a", "b");  // moved in
  EXPECT_EQ(machine().liveAllocations, live);
  EXPECT_TRUE(variable.view() == services::TextView("ab"));
}

}  // namespace
