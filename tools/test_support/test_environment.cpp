// Linked into every test program: before any test runs, the program's settings and user files go to a
// private folder of the build, so that nothing a test does can touch the settings or files of the user who
// runs it; windows without a display of their own go to Qt's offscreen platform. Tests that need other
// folders set their own.
#include <cstdlib>

namespace {

const bool kTestEnvironment = [] {
  ::setenv("SORVINAXEL_REGISTRY_DIR", SORV_TEST_REGISTRY_DIR, 1);
  ::setenv("SORVINAXEL_USER_DIR", SORV_TEST_USER_DIR, 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

}  // namespace
