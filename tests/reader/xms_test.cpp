// The layer over the XMS driver.

#include <gtest/gtest.h>

#include "reader_fixture.h"
#include "xms/xms.h"

namespace mirl {
namespace {

TEST(Xms, DetectionAllocationAndRefusedMoves) {
  {
    test::ReaderFixture f({.xms = false});
    Program& p = f.Start();
    EXPECT_EQ(XmsDetect(p), 0xFFFF);
    EXPECT_EQ(p.xms.XmsEntry, 0u);
  }
  {
    test::ReaderFixture f;
    Program& p = f.Start();
    const uint16_t version = XmsDetect(p);
    EXPECT_NE(version, 0xFFFF);
    EXPECT_NE(p.xms.XmsEntry, 0u);
    const uint16_t handle = XmsAllocate(p, 320);
    ASSERT_NE(handle, 0xFFFF);
    // A move of 45,100 bytes into the block at 262,144 succeeds; one past its end copies
    // nothing.
    FillXmsMoveRecord(p, 45100, 0, 0xA0000000, handle, 262144);
    EXPECT_EQ(XmsMove(p), 1);
    FillXmsMoveRecord(p, 65536, 0, 0xA0000000, handle, 262144 + 4096);
    EXPECT_EQ(XmsMove(p), 0);
    EXPECT_EQ(XmsFree(p, handle), 1);
    EXPECT_EQ(XmsFree(p, handle), 0);
  }
  {
    test::ReaderFixture f({.xms_free_kb = 100});
    Program& p = f.Start();
    XmsDetect(p);
    EXPECT_EQ(XmsAllocate(p, 320), 0xFFFF);
    FillXmsMoveRecord(p, 4000, 0xFFFF, 0, 0, 0xA0000000);
    EXPECT_EQ(XmsMove(p), 0);
  }
}

}  // namespace
}  // namespace mirl
