#include <gtest/gtest.h>
TEST(FileCommands, Builds) {}
