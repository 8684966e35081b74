// Tries to join the channel "VQ25" as a panel and prints the library's answer, for the tests that run it
// as another user.
#include <cstdio>

#include "platform/rewire/rewire_api.h"

int main() {
  RWHandle channel = 0;
  RWPOpenImp(kRWCodeVersion);
  const RWResult result = RWPComConnectImp("VQ25", &channel);
  std::printf("%d\n", result);
  return result == kRWOk ? 0 : 1;
}
