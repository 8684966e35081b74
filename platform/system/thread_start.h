#pragma once
// The first call of every thread that the program starts. The program sets what it does (the crash handler
// gives the thread an alternate signal stack); until then, and in tools and tests, it does nothing.
namespace sorv {

using ThreadPreparer = void (*)();
void SetThreadPreparer(ThreadPreparer preparer);
void PrepareThread();

}  // namespace sorv
