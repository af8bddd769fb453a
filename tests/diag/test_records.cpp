// The records shared with the daemon keep the layout the daemon reads.
#include <gtest/gtest.h>
#include <stddef.h>

#include "diag_records.h"

TEST(DiagRecords, SizesAndTheFieldsTheDaemonReads)
{
    EXPECT_EQ(sizeof(DiagParam), 144u);
    EXPECT_EQ(offsetof(DiagParam, DataIntegrityCheck), 36u);
    EXPECT_EQ(offsetof(DiagParam, DataPattern), 38u);
    EXPECT_EQ(sizeof(LoopbackTestResult), 352u);
    EXPECT_EQ(offsetof(LoopbackTestResult, Message), 84u);
    EXPECT_EQ(offsetof(RWBufferTestResult, Next), 4664u);
    EXPECT_EQ(sizeof(DPortTestResult), 240u);
    EXPECT_EQ(offsetof(DPortTestResult, StartTime), 64u);
    EXPECT_EQ(offsetof(DPortTestResult, Mbx1), 192u);
    EXPECT_EQ(offsetof(DPortTestResult, SwRxPower), 196u);
    EXPECT_EQ(offsetof(DPortTestResult, SwTxPower), 198u);
    EXPECT_EQ(offsetof(DPortTestResult, HBARxPower), 202u);
    EXPECT_EQ(offsetof(DPortTestResult, HBATxPower), 204u);
    EXPECT_EQ(sizeof(LinkStatusEntry), 552u);
    EXPECT_EQ(offsetof(LinkStatusEntry, acPortWWN), 83u);
    EXPECT_EQ(offsetof(LinkStatusEntry, Next), 544u);
}
