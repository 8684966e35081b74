// Version of the engine library, reported by the tools.
namespace sorv {
const char* EngineLibraryVersion() {
  return "0.1.0";
}
}  // namespace sorv
