// A test whose framework header comes from nowhere but a precompiled header.
TEST(Fixture, Passes)
{
    EXPECT_EQ(1, 1);
}
