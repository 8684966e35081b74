/*
 * Holds the one timer id counter that all SetTimer messages share.
 */
#include "plugins/toolkit/messages.h"

namespace pengui {

SetTimer::TimerIdGenerator SetTimer::generator;

}  // namespace pengui
