// The control functions on ControlZoo.exe, another process: the memory
// reserved in it is released on every path, also when it closes in the
// middle of a call or stops answering, and the time-outs hold.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/automation/controls/click_item.h"
#include "engine/automation/controls/click_options.h"
#include "engine/automation/controls/control_texts.h"
#include "engine/automation/controls/remote_memory.h"
#include "engine/automation/window_list.h"
#include "tests/unit/automation/zoo_process.h"

namespace orba::automation {
namespace {

using testing::TestHost;
using testing::Zoo;

int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// Every kind that reads through memory reserved in the target.
constexpr int64_t kReservingKinds = itm::kTabs | itm::kTrees | itm::kListViews | itm::kToolbars | itm::kStatusBars;

bool ReleasedIn(DWORD processId, uint64_t address) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
  if (!process) return true;  // the process is gone, and its memory with it
  MEMORY_BASIC_INFORMATION info{};
  const bool free = VirtualQueryEx(process, reinterpret_cast<void*>(address), &info, sizeof info) &&
                    info.State == MEM_FREE;
  CloseHandle(process);
  return free;
}

class ControlsOnZooTest : public ::testing::Test {
 protected:
  TestHost host;
  AutomationState state{host};
};

TEST_F(ControlsOnZooTest, MemoryInTheTargetIsReleased) {
  Zoo zoo(L"/title=\"Zoo Memory\" /nosecond");
  const int64_t id = HndToId(state, zoo.WaitWindow("Main"));
  ASSERT_GE(id, 1);
  std::vector<std::u16string> items;
  EXPECT_EQ(GetItem(state, 0, id, kReservingKinds, -1, 0, false, 0, items), 3 + 6 + 3 + 4 + 3);
  EXPECT_EQ(RemoteBuffer::Outstanding(), 0);
  ASSERT_NE(RemoteBuffer::LastAddress(), 0u);
  EXPECT_TRUE(ReleasedIn(zoo.processId(), RemoteBuffer::LastAddress()));
  // Found, not found, and in check mode.
  EXPECT_EQ(ClickItem(state, 0, id, u"Root\\Child 2\\Leaf", clk::kTrees, 1, 0).value, 1);
  EXPECT_EQ(ClickItem(state, 0, id, u"Root\\Nowhere", clk::kTrees, 1, 0).value, 0);
  EXPECT_EQ(ClickItem(state, 0, id, u"Tab Two", clk::kTabs | clk::kCheckMode, 0, 0).value, 1);
  EXPECT_EQ(ClickItem(state, 0, id, u"No Such Thing", 0, 1, 0).value, 0);
  EXPECT_EQ(RemoteBuffer::Outstanding(), 0);
  EXPECT_TRUE(ReleasedIn(zoo.processId(), RemoteBuffer::LastAddress()));
}

// The target ends while the calls read it, at a different moment each
// round: the calls come back with what they have, nothing stays reserved.
TEST_F(ControlsOnZooTest, ATargetThatClosesInTheMiddle) {
  for (int delayMs : {0, 30, 80, 150}) {
    Zoo zoo(L"/title=\"Zoo Closing\" /nosecond");
    const int64_t id = HndToId(state, zoo.WaitWindow("Main"));
    ASSERT_GE(id, 1);
    std::atomic<bool> done{false};
    std::thread worker([&] {
      std::vector<std::u16string> items;
      for (int round = 0; round < 6; ++round) {
        GetItem(state, 1, id, kReservingKinds | itm::kLists | itm::kButtons, -1, 0, false, 0, items);
        ClickItem(state, 1, id, u"Root\\Child 2\\Leaf", clk::kTrees | clk::kBack, 1, 0);
        GetStr(state, 1, id, 3, kStrStatus, false);
      }
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    zoo.guard().End();
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(RemoteBuffer::Outstanding(), 0) << delayMs;
    EXPECT_EQ(ClickItem(state, 0, id, u"Push", 0, 1, 0).value, 0);
    std::vector<std::u16string> items;
    EXPECT_EQ(GetItem(state, 0, id, kReservingKinds, -1, 0, false, 0, items), 0);
  }
}

// A target that stops answering: every call gives up within its time-outs
// (8 s for the window to answer, then 2 s for the first message that is
// not answered, after which the call asks that program nothing more).
TEST_F(ControlsOnZooTest, ATargetThatHangs) {
  Zoo zoo(L"/title=\"Zoo Hanging\" /nosecond");
  const WindowHandle main = zoo.WaitWindow("Main");
  const int64_t id = HndToId(state, main);
  PostMessageW(reinterpret_cast<HWND>(main), WM_APP + 2, 16000, 0);
  ASSERT_FALSE(zoo.log().WaitFor({"HANG win=Main"}).empty());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ClickItem(state, 0, id, u"Push", clk::kButtons, 1, 0).value, 0);
  EXPECT_LT(ElapsedMs(start), 13000);
  start = std::chrono::steady_clock::now();
  std::vector<std::u16string> items;
  EXPECT_EQ(GetItem(state, 0, id, kReservingKinds, -1, 0, false, 0, items), 0);
  EXPECT_LT(ElapsedMs(start), 3500);
  EXPECT_EQ(RemoteBuffer::Outstanding(), 0);
  EXPECT_TRUE(zoo.log().Find({"HANG_END"}).empty()) << "the calls returned while the window still hung";

  // Once it answers again, so do the calls.
  ASSERT_FALSE(zoo.log().WaitFor({"HANG_END win=Main"}, 0, 20000).empty());
  const size_t from = zoo.log().Count();
  EXPECT_EQ(ClickItem(state, 0, id, u"Push", clk::kButtons, 1, 0).value, 1);
  EXPECT_FALSE(zoo.log().WaitFor({"COMMAND ctl=Push"}, from).empty());
  EXPECT_EQ(GetItem(state, 0, id, itm::kTabs, 1, 0, false, 0, items), 3);
}

}  // namespace
}  // namespace orba::automation
