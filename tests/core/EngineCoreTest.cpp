/*
 * Checks that CreateEngineCore builds one facade with the default publisher and game names and no
 * window, refuses and logs a second creation without replacing it, and that DestroyEngineCore
 * clears the facade and can be called again harmlessly.
 */
#include "engine/core/qV_Engine.h"
#include "engine/core/qV_EngineCore.h"
#include "platform/sdl/Quovix_Impl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

TEST(EngineCoreTest, CreatesTheFacadeOnceAndDestroysEverything) {
    ASSERT_EQ(qV_Engine().facade, nullptr);
    ASSERT_TRUE(CreateEngineCore());
    Quovix_Impl* facade = qV_Engine().facade;
    ASSERT_NE(facade, nullptr);
    EXPECT_EQ(facade->GetPublisherName(), "Hollowmere");
    EXPECT_EQ(facade->GetGameName(), "Game");
    EXPECT_FALSE(facade->HasWindow()); // the display comes with Init

    {
        LogCapture log;
        EXPECT_FALSE(CreateEngineCore());
        EXPECT_TRUE(log.Contains("Error: the engine core exists already."));
        EXPECT_EQ(qV_Engine().facade, facade);
    }

    DestroyEngineCore();
    EXPECT_EQ(qV_Engine().facade, nullptr);
    DestroyEngineCore(); // harmless without a core
    EXPECT_EQ(qV_Engine().facade, nullptr);
}
