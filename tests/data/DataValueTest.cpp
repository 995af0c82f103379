#include "engine/data/qV_Data.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

TEST(DataValue, KindNames) {
    EXPECT_STREQ(KindName(Data_Table), "Data_Table");
    EXPECT_STREQ(KindName(42), "unknown");
}

TEST(DataValue, ReadIntOfTableLogsConversionError) {
    qV_DataTable t;
    t.entries["k"] = std::make_unique<qV_DataTable>();
    LogCapture log;
    int32_t out = 7;
    EXPECT_FALSE(t.ReadInt("k", out));
    EXPECT_EQ(out, 7);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "Error: Can not convert a value of 'k' (Data_Table) to Data_Int");
}
